// One entry of the discovered-server list: it keeps the server's id and shows its host name on
// the first text widget among its children.
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/text.h"

#include <cstdint>
#include <string>

namespace qs::game {

class ServerConnectButton : public Component {
public:
    std::int64_t serverID = 0;
    std::string hostName;
    Handle<ui::Text> ButtonLabel;

    void Start() override;
    // The lobby joins through its own actions; the entry only switches itself off once used.
    void OnClick();
};

}  // namespace qs::game
