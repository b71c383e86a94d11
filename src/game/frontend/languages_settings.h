// The language panel: one flag button per offered language, made at start from a list; a flag
// switches the localisation table to its language (kept in the preference "Language"), and the
// flag of the current language is shown pressed.
#pragma once

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"

#include <string>
#include <vector>

namespace qs {
class GameObject;
class Runtime;
}  // namespace qs
namespace qs::ui {
class Button;
class Text;
}  // namespace qs::ui

namespace qs::game {

// One offered language.
struct LocalizationElements {
    std::string LanguageCode;        // short code; not read by the game
    std::string LanguageName;        // the localisation table's name ("English", "Russian")
    std::string LanguageVisualName;  // the flag's caption
};

class Flag : public Component {
public:
    Handle<ui::Text> _languageText;
    std::string _languageName;

    void Init(const LocalizationElements& elements);
    void Select();
    void Unselect();
    ui::Button* button() const { return _button.Get(); }

private:
    Handle<ui::Button> _button;
};

class LanguagesSettings : public Component {
public:
    std::vector<LocalizationElements> _localizationElements;  // in display order
    std::string _flagTemplate;  // template of one flag (a Flag with a Button and a caption)
    Handle<GameObject> _grid;   // the flags' parent

    // Raised after a flag changed (or chose again) the language; per runtime.
    static Event<>& OnLanguageChanged(Runtime& runtime);
    static void OnChangeLanguage(Runtime& runtime) { OnLanguageChanged(runtime).Invoke(); }

    void Start() override { Init(); }
    void Init();
    void SelectFlag(Flag& flag);
    const std::vector<Handle<Flag>>& flags() const { return _flags; }

private:
    std::vector<Handle<Flag>> _flags;
};

}  // namespace qs::game
