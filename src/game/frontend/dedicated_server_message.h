// The notice a dedicated server shows on its own screen: a black band along the bottom with a
// white text saying that nothing is drawn on purpose. The overlay takes no pointer input.
#pragma once

#include "engine/component.h"

namespace qs::game {

class DedicatedServerMessage : public Component {
public:
    static constexpr const char* TEXT_KEY = "dedicated_server_notice";  // its text in the localisation table
    // The English text.
    static constexpr const char* TEXT =
        "This is a dedicated server build, meaning only the server logic is updated, which is why you can't see "
        "anything. This is normal, if you didn't want this press 'Escape' and 'Back to Lobby'";

    void Start() override;
};

}  // namespace qs::game
