// An image ad shown in the game's own UI, above everything else: a rewarded ad full screen with a
// countdown before its close button (the reward is earned when it reaches zero), a skippable ad
// full screen that can be closed after a few seconds, or a banner as a strip along the top. The
// picture is a runtime texture; the countdown runs on real time, so a paused game does not hold
// it. Lives in the persistent scene, so a scene load does not cut an ad short.
#pragma once

#include "engine/component.h"

#include <functional>
#include <string>

namespace qs {
class Runtime;
class GameObject;
}
namespace qs::ui {
class Button;
class Text;
}

namespace qs::game {

class AdOverlay : public Component {
public:
    enum class Kind { Rewarded, Skippable, Banner };
    struct Showing {
        Kind kind = Kind::Skippable;
        std::string texture;          // a runtime texture name ("runtime:…")
        float countdown = 5;          // seconds before the close button (full-screen kinds)
        std::function<void()> onCountdownEnd;  // rewarded: the reward is earned
        std::function<void()> onClosed;
    };
    static constexpr int SORTING_ORDER = 1000;  // above the HUD and every menu
    static constexpr float BANNER_HEIGHT = 50;  // canvas units, the standard banner's height

    static AdOverlay& Open(Runtime& runtime, Showing showing);

    void Update() override;
    // Closes the ad as its close button does: only once the countdown has ended.
    bool Close();

    Kind kind() const { return _showing.kind; }
    bool closable() const { return _remaining <= 0; }
    float remaining() const { return _remaining; }
    ui::Button* closeButton() const { return _close; }
    const std::string& label() const;

private:
    void Build();
    void ShowCountdown();

    Showing _showing;
    float _remaining = 0;
    bool _closed = false;
    ui::Button* _close = nullptr;
    ui::Text* _label = nullptr;
};

}  // namespace qs::game
