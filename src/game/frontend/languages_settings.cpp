#include "game/frontend/languages_settings.h"

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace qs::game {
namespace {

struct LanguageEvents {
    Event<> changed;
};

}  // namespace

Event<>& LanguagesSettings::OnLanguageChanged(Runtime& runtime) { return runtime.Static<LanguageEvents>().changed; }

void Flag::Init(const LocalizationElements& elements) {
    _button = GetComponent<ui::Button>();
    if (ui::Text* caption = _languageText.Get()) caption->text = elements.LanguageVisualName;
    _languageName = elements.LanguageName;
}

void Flag::Select() {
    if (ui::Button* b = _button.Get()) b->SetInteractable(false);
    Localization::Of(runtime()).SetCurrentLanguage(_languageName);
    LanguagesSettings::OnChangeLanguage(runtime());
}

void Flag::Unselect() {
    if (ui::Button* b = _button.Get()) b->SetInteractable(true);
}

void LanguagesSettings::Init() {
    Runtime& r = runtime();
    GameObject* grid = _grid.Get();
    for (auto& f : _flags)
        if (Flag* flag = f.Get()) Destroy(&flag->gameObject());
    _flags.clear();
    if (!grid || _flagTemplate.empty()) return;
    const std::string current = Localization::Of(r).currentLanguage();
    for (const LocalizationElements& element : _localizationElements) {
        GameObject* copy = r.templates().Instantiate(_flagTemplate, grid->scene(), {}, {1, 0, 0, 0}, &grid->transform());
        Flag* flag = copy ? copy->GetComponent<Flag>() : nullptr;
        if (!flag) {
            r.log().Error("Language flag template {} has no Flag", _flagTemplate);
            if (copy) Destroy(copy);
            return;
        }
        copy->SetActive(true);
        flag->Init(element);
        _flags.emplace_back(flag);
        Handle<LanguagesSettings> self(this);
        Handle<Flag> chosen(flag);
        if (ui::Button* b = flag->button())
            b->onClick.Subscribe([self, chosen] {
                if (auto* s = self.Get(); s && chosen) s->SelectFlag(*chosen.Get());
            });
        if (element.LanguageName == current) flag->Select();
    }
}

void LanguagesSettings::SelectFlag(Flag& flag) {
    for (auto& f : _flags)
        if (Flag* other = f.Get()) other->Unselect();
    flag.Select();
    OnChangeLanguage(runtime());
}

}  // namespace qs::game
