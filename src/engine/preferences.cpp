/*
 * Serves typed settings from a map in memory and passes changes on to a store that keeps them. The
 * map is filled by one LoadAll at construction; from then on the getters read only the map, while
 * changes go to the store first and then to the map. The SQLite store keeps one row per key, with
 * a kind number that tells LoadAll how to rebuild the value. A null _db marks a store that could
 * not be opened: it loads nothing and refuses changes, so values last only as long as the map.
 */
#include "engine/preferences.h"

#include "engine/log.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>

namespace qs {

Preferences::Preferences(std::unique_ptr<PreferenceStore> store) : _store(std::move(store)) {
    // A null store is replaced before the load below, so the other methods can use _store without
    // a check.
    if (!_store) _store = std::make_unique<MemoryPreferenceStore>();
    _values = _store->LoadAll();
}

std::int32_t Preferences::GetInt(const std::string& key, std::int32_t defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    // get_if yields null when the key holds another type, so an int 3 read through GetFloat gives
    // the default and is not converted.
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : defaultValue;
}

float Preferences::GetFloat(const std::string& key, float defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end()) return defaultValue;
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : defaultValue;
}

void Preferences::SetInt(const std::string& key, std::int32_t value) { Set(key, value); }
void Preferences::SetFloat(const std::string& key, float value) { Set(key, value); }
void Preferences::SetString(const std::string& key, const std::string& value) { Set(key, value); }

void Preferences::Set(const std::string& key, PreferenceValue value) {
    // The store goes first because the next line moves the value away. Its result is not looked
    // at: a value that could not be stored still reads back from the map during this run.
    _store->Write(key, value);
    _values[key] = std::move(value);
}

void Preferences::DeleteKey(const std::string& key) {
    _store->Erase(key);
    _values.erase(key);
}

void Preferences::DeleteAll() {
    _store->EraseAll();
    _values.clear();
}

// Rows: key, kind (0 int, 1 float, 2 string), value. Floats are stored as their bit pattern so
// a value reads back exactly as it was written.
SqlitePreferenceStore::SqlitePreferenceStore(const std::string& path, Log& log) : _log(log), _path(path) {
    std::error_code ec;
    // The error code overload keeps a failure from throwing. A path without a folder part also
    // ends up here, and the open below decides whether the file is usable.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (sqlite3_open(path.c_str(), &_db) != SQLITE_OK) {
        _log.Error("Cannot open preferences {}: {}; they are kept in memory only", path,
                   _db ? sqlite3_errmsg(_db) : "out of memory");
        // SQLite can hand back a handle even when opening fails, and it must still be closed. The
        // message above has to be read first, since it belongs to that handle.
        sqlite3_close(_db);
        _db = nullptr;
        return;
    }
    // A statement that meets another connection's lock retries for up to 2000 ms before it fails
    // as busy.
    sqlite3_busy_timeout(_db, 2000);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    // The value column has no declared type, so SQLite keeps integers and text as they are bound.
    // Without the table no later statement could work, so a failure here leaves the store closed.
    if (!Exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value)")) {
        sqlite3_close(_db);
        _db = nullptr;
    }
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    if (_db) sqlite3_close(_db);
}

bool SqlitePreferenceStore::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        _log.Error("Preferences {}: {}", _path, error ? error : "unknown error");
        // The message is allocated by SQLite and must go back through sqlite3_free, which accepts
        // null.
        sqlite3_free(error);
        return false;
    }
    return true;
}

std::map<std::string, PreferenceValue> SqlitePreferenceStore::LoadAll() {
    std::map<std::string, PreferenceValue> out;
    if (!_db) return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(_db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
        _log.Error("Preferences {}: {}", _path, sqlite3_errmsg(_db));
        return out;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!k) continue;
        std::string key(k);
        switch (sqlite3_column_int(st, 1)) {
            case 0: out[key] = static_cast<std::int32_t>(sqlite3_column_int64(st, 2)); break;
            case 1: {
                // The float comes back from its bits, not from a numeric conversion: 1.0 is stored
                // as the integer 1065353216 (0x3F800000).
                auto bits = static_cast<std::uint32_t>(sqlite3_column_int64(st, 2));
                float f;
                static_assert(sizeof f == sizeof bits);
                std::memcpy(&f, &bits, sizeof f);
                out[key] = f;
                break;
            }
            case 2: {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
                // The length comes from SQLite, so text containing a zero byte is not cut short.
                // The text is fetched before its byte count, so the count matches the UTF-8 form.
                out[key] = std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
                break;
            }
            default: _log.Warning("Preferences {}: key {} has an unknown kind and is ignored", _path, key);
        }
    }
    sqlite3_finalize(st);
    return out;
}

bool SqlitePreferenceStore::Write(const std::string& key, const PreferenceValue& value) {
    if (!_db) return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(_db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?, ?, ?)", -1, &st,
                           nullptr) != SQLITE_OK) {
        _log.Error("Preferences {}: {}", _path, sqlite3_errmsg(_db));
        return false;
    }
    sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // The kind is the position in the PreferenceValue variant, so reordering its types would make
    // existing rows load as the wrong type.
    sqlite3_bind_int(st, 2, static_cast<int>(value.index()));
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        sqlite3_bind_int64(st, 3, *i);
    } else if (const auto* f = std::get_if<float>(&value)) {
        std::uint32_t bits;
        std::memcpy(&bits, f, sizeof bits);
        sqlite3_bind_int64(st, 3, bits);
    } else {
        const auto& s = std::get<std::string>(value);
        sqlite3_bind_text(st, 3, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    // A single statement is its own transaction: the row is on disk when this returns.
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) _log.Error("Preferences {}: cannot store {}: {}", _path, key, sqlite3_errmsg(_db));
    sqlite3_finalize(st);
    return ok;
}

bool SqlitePreferenceStore::Erase(const std::string& key) {
    if (!_db) return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(_db, "DELETE FROM prefs WHERE key = ?", -1, &st, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // Deleting a key that has no row also ends in SQLITE_DONE and counts as success.
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
}

bool SqlitePreferenceStore::EraseAll() { return _db && Exec("DELETE FROM prefs"); }

}  // namespace qs
