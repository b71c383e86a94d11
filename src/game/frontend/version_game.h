// The lobby's version label: the application's version in the localised "version" text, again
// whenever the language changes.
#pragma once

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"

namespace qs::ui {
class Text;
}

namespace qs::game {

class VersionGame : public Component {
public:
    Handle<ui::Text> GameVersion;

    void OnEnable() override;
    void Start() override { Refresh(); }
    void OnDisable() override;
    void Refresh();

private:
    SubscriptionId _languageSub = 0;
};

}  // namespace qs::game
