/*
 * Keeps UI texts in a map of language to key to text and answers lookups from the current
 * language. Loading merges each JSON document into that map and then works out the current
 * language again, because the stored choice can only be honoured once its texts are known. Lookups
 * that fail return something printable and warn once, with `_warned` remembering what was already
 * reported. Formatting is a separate pass over the text that was found.
 */
#include "engine/localization.h"

#include "engine/log.h"
#include "engine/preferences.h"
#include "engine/runtime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qs {
namespace {

// Static<T>() is called without arguments while a Localization needs preferences and a log, so the
// slot starts with an empty pointer that Of fills.
struct LocalizationSlot {
    std::unique_ptr<Localization> table;
};

}  // namespace

// No texts are loaded yet, so this settles on the default language without a warning; the stored
// choice takes effect when LoadJson resolves again.
Localization::Localization(Preferences& prefs, Log& log) : _prefs(prefs), _log(log) { ResolveCurrent(); }

Localization& Localization::Of(Runtime& runtime) {
    auto& slot = runtime.Static<LocalizationSlot>();
    if (!slot.table) {
        slot.table = std::make_unique<Localization>(runtime.prefs(), runtime.log());
        // The result is not checked: if the folder cannot be read the table stays empty, and later
        // calls return that same table without trying again.
        slot.table->LoadFolder((std::filesystem::path(runtime.assetsDir()) / "localization").string());
    }
    return *slot.table;
}

bool Localization::LoadFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    // The error_code overloads report failures through `ec` instead of throwing. An error halfway
    // through the listing also ends the loop, and then none of the files is loaded.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json") files.push_back(it->path());
    if (ec) {
        _log.Error("Localization: cannot read the folder {}: {}", folder, ec.message());
        return false;
    }
    // Directory order is unspecified. Sorting fixes which file wins when two define the same key
    // (the later one) and the order in which languages are listed.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        if (!in) {
            _log.Error("Localization: cannot read {}", file.string());
            continue;
        }
        LoadJson(content.str(), file.string());
    }
    return true;
}

bool Localization::LoadJson(std::string_view json, const std::string& source) {
    // With exceptions turned off, a syntax error comes back as a discarded value.
    auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        _log.Error("Localization: {} is not a JSON object of languages; ignored", source);
        return false;
    }
    for (const auto& [language, keys] : doc.items()) {
        if (!keys.is_object()) {
            _log.Warning("Localization: {}: language '{}' is not an object of texts; ignored", source, language);
            continue;
        }
        // Must run before `_texts[language]` below, which creates the entry and would make every
        // language look already listed.
        if (!_texts.count(language)) _languages.push_back(language);
        auto& table = _texts[language];
        for (const auto& [key, text] : keys.items()) {
            if (!text.is_string()) {
                _log.Warning("Localization: {}: {}/{} is not a string; ignored", source, language, key);
                continue;
            }
            table[key] = text.get<std::string>();
        }
    }
    ResolveCurrent();
    return true;
}

// Sets `_current` without raising languageChanged; only SetCurrentLanguage raises it.
void Localization::ResolveCurrent() {
    std::string stored = _prefs.GetString(LANGUAGE_KEY, "");
    if (!stored.empty() && HasLanguage(stored)) {
        _current = stored;
        return;
    }
    // An unknown stored name is left in the preferences untouched; lookups use the default.
    _current = DEFAULT_LANGUAGE;
    // The pair with an empty key marks the language itself as reported. Nothing is said while no
    // texts are loaded, since every language is unknown then.
    if (!stored.empty() && !_texts.empty() && _warned.insert({stored, ""}).second)
        _log.Warning("Localization: the stored language '{}' is not known; using {}", stored, _current);
}

bool Localization::SetCurrentLanguage(const std::string& name) {
    if (!HasLanguage(name)) {
        _log.Warning("Localization: unknown language '{}'; staying with {}", name, _current);
        return false;
    }
    // Stored even when the language is already current: if the preference holds an unknown name
    // and English is used in its place, choosing English must still replace that name, though no
    // event is raised.
    _prefs.SetString(LANGUAGE_KEY, name);
    if (name == _current) return true;
    _current = name;
    languageChanged.Invoke();
    return true;
}

bool Localization::HasKey(const std::string& key) const {
    auto lang = _texts.find(_current);
    return lang != _texts.end() && lang->second.count(key) != 0;
}

std::vector<std::string> Localization::Keys(const std::string& language) const {
    std::vector<std::string> keys;
    if (auto it = _texts.find(language); it != _texts.end())
        for (const auto& [key, text] : it->second) keys.push_back(key);
    return keys;
}

std::string Localization::Get(const std::string& key) const {
    auto lang = _texts.find(_current);
    if (lang != _texts.end())
        if (auto it = lang->second.find(key); it != lang->second.end()) return it->second;
    // insert().second is true only the first time, so a text looked up every frame logs one line
    // per language and key.
    if (_warned.insert({_current, key}).second)
        _log.Warning("Localization: no text for key '{}' in {}", key, _current);
    return key;
}

// Copies the pattern character by character; inserted arguments are not scanned again, so braces
// inside them stay literal. With the argument 3, "{0} of {{1}}" becomes "3 of {1}".
std::string Localization::FormatText(std::string_view pattern, const std::vector<std::string>& args) const {
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c == '{') {
            std::size_t close = pattern.find('}', i);
            std::size_t index = 0;
            if (close != std::string_view::npos) {
                std::string_view digits = pattern.substr(i + 1, close - i - 1);
                auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
                // The whole span between the braces must be a number below the argument count:
                // "{}", "{0x}" and "{2}" with two arguments all fail. Only the brace is then
                // copied, and the scan goes on with the character after it.
                if (!digits.empty() && ec == std::errc{} && p == digits.data() + digits.size() && index < args.size()) {
                    out += args[index];
                    i = close;
                    continue;
                }
            }
            _log.Warning("Localization: bad placeholder in '{}' ({} arguments given)", pattern, args.size());
        }
        out += c;
    }
    return out;
}

}  // namespace qs
