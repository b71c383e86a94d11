// The UI localisation table: texts by key for every known language, the current language (kept in
// the preference "Language", so a choice survives a restart) and `{0}`-style formatting. Loaded
// from the JSON files of assets/localization (each an object: language name -> key -> text).
// One table per runtime, reached with `Localization::Of(runtime)`.
#pragma once

#include "engine/event.h"

#include <fmt/format.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qs {

class Log;
class Preferences;
class Runtime;

class Localization {
public:
    static constexpr const char* LANGUAGE_KEY = "Language";
    static constexpr const char* DEFAULT_LANGUAGE = "English";

    Localization(Preferences& prefs, Log& log);
    // The runtime's table, loaded from its assets folder on first use.
    static Localization& Of(Runtime& runtime);

    // Adds every *.json file of `folder` (in name order); false when the folder cannot be read.
    bool LoadFolder(const std::string& folder);
    // Adds the languages of one JSON document; a bad document is logged and changes nothing.
    bool LoadJson(std::string_view json, const std::string& source);

    // Known languages, in the order they were first loaded.
    const std::vector<std::string>& languages() const { return _languages; }
    bool HasLanguage(const std::string& name) const { return _texts.count(name) != 0; }
    const std::string& currentLanguage() const { return _current; }
    // Switches language and stores it in the preferences; an unknown name is logged and ignored.
    bool SetCurrentLanguage(const std::string& name);
    // Raised after the current language changed.
    Event<> languageChanged;

    bool HasKey(const std::string& key) const;
    // Every key of one language, sorted (to check that translations are complete).
    std::vector<std::string> Keys(const std::string& language) const;
    // The text of `key` in the current language; the key itself (and one warning) when missing.
    std::string Get(const std::string& key) const;
    // Get, then `{0}`, `{1}` … replaced by the arguments (numbers in their shortest form).
    template <class... A>
    std::string Format(const std::string& key, const A&... args) const {
        return FormatText(Get(key), {ToText(args)...});
    }
    // `{n}` placeholders replaced, `{{` and `}}` unescaped; a bad placeholder stays as written
    // and is logged.
    std::string FormatText(std::string_view pattern, const std::vector<std::string>& args) const;

private:
    template <class T>
    static std::string ToText(const T& v) {
        if constexpr (std::is_convertible_v<const T&, std::string_view>)
            return std::string(std::string_view(v));
        else
            return fmt::format("{}", v);
    }
    void ResolveCurrent();

    Preferences& _prefs;
    Log& _log;
    std::map<std::string, std::map<std::string, std::string>> _texts;
    std::vector<std::string> _languages;
    std::string _current = DEFAULT_LANGUAGE;
    mutable std::set<std::pair<std::string, std::string>> _warned;  // (language, key) reported once
};

}  // namespace qs
