/*
 * Copies the translation of the key into the Text beside it when enabled, on Start and at each
 * language change while subscribed; an empty key leaves that text alone.
 */
#include "engine/ui/localized_text.h"

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/ui/text.h"

namespace qs::ui {

void LocalizedText::OnEnable() {
    auto& table = Localization::Of(runtime());
    // The callback checks a handle because a bare pointer could outlive the component.
    Handle<LocalizedText> self(this);
    _subscription = table.languageChanged.Subscribe([self] {
        if (auto* t = self.Get()) t->Refresh();
    });
    Refresh();
}

void LocalizedText::OnDisable() {
    if (_subscription) Localization::Of(runtime()).languageChanged.Unsubscribe(_subscription);
    _subscription = 0;
}

void LocalizedText::Refresh() {
    if (key.empty()) return;
    if (auto* text = GetComponent<Text>()) text->text = Localization::Of(runtime()).Get(key);
}

}  // namespace qs::ui
