/*
 * Copies the host name into the label once, at start, so hostName must be set before Start runs.
 */
#include "game/hosting/server_connect_button.h"

#include "engine/game_object.h"

namespace qs::game {

void ServerConnectButton::Start() {
    ButtonLabel = gameObject().GetComponentInChildren<ui::Text>(true);
    if (auto* label = ButtonLabel.Get()) label->text = hostName;
}

void ServerConnectButton::OnClick() {
    if (enabled()) SetEnabled(false);
}

}  // namespace qs::game
