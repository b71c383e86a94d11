// The rating prompt of the lobby: from the second lobby visit on, until the player chooses to
// rate, it asks for a rating in the store and rewards one with a free respawn.
#pragma once

#include "engine/app_info.h"
#include "engine/component.h"
#include "engine/object.h"

#include <cstdint>

namespace qs::ui {
class Text;
}

namespace qs::game {

class RateUsPanel : public Component {
public:
    static constexpr std::int32_t ADD_COUNT = 1;  // free respawns for rating; also the number the prompt shows
    static constexpr const char* RATED_KEY = "Rated";
    static constexpr const char* OPEN_COUNT_KEY = "RateOpenCount";

    Handle<ui::Text> _description;  // the prompt text
    LinkOpenerSettings linkOpener;  // how the store page is opened (tests open nothing)

    // Each time the lobby wakes: counts the visit and shows the prompt from the second on,
    // unless the player rated already.
    void ShowRateUs();
    // The prompt's buttons.
    void RateApp();
    void Later();
};

}  // namespace qs::game
