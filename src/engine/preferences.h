// Typed key/value preferences (int, float, string). A value read as another type than it was
// stored answers the caller's default. The SQLite store writes every change at once, in a
// transaction, to prefs.sqlite in the data folder; the memory store serves tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;

namespace qs {

class Log;

using PreferenceValue = std::variant<std::int32_t, float, std::string>;

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    // Every stored key, read once when the preferences are opened.
    virtual std::map<std::string, PreferenceValue> LoadAll() = 0;
    virtual bool Write(const std::string& key, const PreferenceValue& value) = 0;
    virtual bool Erase(const std::string& key) = 0;
    virtual bool EraseAll() = 0;
};

class MemoryPreferenceStore : public PreferenceStore {
public:
    std::map<std::string, PreferenceValue> LoadAll() override { return _values; }
    bool Write(const std::string& key, const PreferenceValue& value) override {
        _values[key] = value;
        return true;
    }
    bool Erase(const std::string& key) override {
        _values.erase(key);
        return true;
    }
    bool EraseAll() override {
        _values.clear();
        return true;
    }

private:
    std::map<std::string, PreferenceValue> _values;
};

class SqlitePreferenceStore : public PreferenceStore {
public:
    // Opens (creating) the file; on failure the store keeps working in memory and logs why.
    SqlitePreferenceStore(const std::string& path, Log& log);
    ~SqlitePreferenceStore() override;
    std::map<std::string, PreferenceValue> LoadAll() override;
    bool Write(const std::string& key, const PreferenceValue& value) override;
    bool Erase(const std::string& key) override;
    bool EraseAll() override;
    bool IsOpen() const { return _db != nullptr; }

private:
    bool Exec(const char* sql);
    ::sqlite3* _db = nullptr;
    Log& _log;
    std::string _path;
};

class Preferences {
public:
    explicit Preferences(std::unique_ptr<PreferenceStore> store);

    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetInt(const std::string& key, std::int32_t value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const { return _values.count(key) != 0; }
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Every write is already stored; kept for callers that mark a point where all must be saved.
    void Save() {}

private:
    void Set(const std::string& key, PreferenceValue value);
    std::unique_ptr<PreferenceStore> _store;
    std::map<std::string, PreferenceValue> _values;
};

}  // namespace qs
