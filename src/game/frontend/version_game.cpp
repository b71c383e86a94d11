#include "game/frontend/version_game.h"

#include "engine/app_info.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/ui/text.h"

namespace qs::game {

void VersionGame::OnEnable() {
    Handle<VersionGame> self(this);
    _languageSub = Localization::Of(runtime()).languageChanged.Subscribe([self] {
        if (auto* v = self.Get()) v->Refresh();
    });
    Refresh();
}

void VersionGame::OnDisable() {
    if (_languageSub) Localization::Of(runtime()).languageChanged.Unsubscribe(_languageSub);
    _languageSub = 0;
}

void VersionGame::Refresh() {
    if (ui::Text* text = GameVersion.Get()) text->text = Localization::Of(runtime()).Format("version", AppInfo::Version());
}

}  // namespace qs::game
