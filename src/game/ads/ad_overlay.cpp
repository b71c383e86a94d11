#include "game/ads/ad_overlay.h"

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

#include <cmath>

namespace qs::game {
namespace {

// Anchors are fractions of the parent, and with a zero sizeDelta the rectangle is exactly the area
// between them: 0.1 to 0.9 gives 80% of the parent's width and height, centred.
ui::RectTransform& Stretch(GameObject& go, glm::vec2 anchorMin, glm::vec2 anchorMax) {
    auto& r = go.AddComponent<ui::RectTransform>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.sizeDelta = {0, 0};
    r.SetAnchoredPosition({0, 0});
    return r;
}

}  // namespace

AdOverlay& AdOverlay::Open(Runtime& runtime, Showing showing) {
    GameObject& root = runtime.scenes().Active().CreateObject("AdOverlay");
    // Done before Build, which creates the children in whatever scene the root belongs to by then.
    runtime.scenes().DontDestroyOnLoad(root);
    auto& canvas = root.AddComponent<ui::Canvas>();
    canvas.sortingOrder = SORTING_ORDER;
    root.AddComponent<ui::GraphicRaycaster>();
    auto& overlay = root.AddComponent<AdOverlay>();
    overlay._showing = std::move(showing);
    // A negative countdown becomes 0, which makes the ad closable at once. onCountdownEnd runs
    // only when a positive countdown reaches zero in Update.
    overlay._remaining = overlay._showing.kind == Kind::Banner ? 0 : std::max(0.0f, overlay._showing.countdown);
    overlay.Build();
    return overlay;
}

void AdOverlay::Build() {
    Scene& scene = gameObject().scene();
    Transform* root = &transform();
    if (_showing.kind == Kind::Banner) {
        GameObject& strip = scene.CreateObject("Banner", root);
        auto& r = strip.AddComponent<ui::RectTransform>();
        r.anchorMin = {0, 1};
        r.anchorMax = {1, 1};
        // The pivot on the top edge makes the strip hang down from the top of the canvas; the
        // anchors give it the full width.
        r.pivot = {0.5f, 1};
        r.sizeDelta = {0, BANNER_HEIGHT};
        r.SetAnchoredPosition({0, 0});
        strip.AddComponent<ui::RawImage>().texture = _showing.texture;
        return;
    }
    // A dark backdrop takes every pointer event, so nothing underneath is clicked through the ad.
    GameObject& backdrop = scene.CreateObject("Backdrop", root);
    Stretch(backdrop, {0, 0}, {1, 1});
    backdrop.AddComponent<ui::Image>().color = ui::Color{0, 0, 0, 0.92f};
    GameObject& picture = scene.CreateObject("Creative", root);
    Stretch(picture, {0.1f, 0.1f}, {0.9f, 0.9f});
    picture.AddComponent<ui::RawImage>().texture = _showing.texture;
    GameObject& button = scene.CreateObject("Close", root);
    auto& br = button.AddComponent<ui::RectTransform>();
    br.anchorMin = br.anchorMax = br.pivot = {1, 1};
    br.sizeDelta = {160, 44};
    br.SetAnchoredPosition({-12, -12});
    button.AddComponent<ui::Image>().color = ui::Color{0.15f, 0.15f, 0.15f, 0.9f};
    _close = &button.AddComponent<ui::Button>();
    _close->onClick.Subscribe([this] { Close(); });
    GameObject& text = scene.CreateObject("Label", &button.transform());
    Stretch(text, {0, 0}, {1, 1});
    _label = &text.AddComponent<ui::Text>();
    _label->alignment = ui::TextAnchor::MiddleCenter;
    _label->fontSize = 18;
    // The label covers the whole button, so it must not take the pointer events meant for the
    // button.
    _label->raycastTarget = false;
    ShowCountdown();
}

// Returns a reference, so the banner, which has no label, needs an empty string that outlives the
// call.
const std::string& AdOverlay::label() const {
    static const std::string none;
    return _label ? _label->text : none;
}

void AdOverlay::ShowCountdown() {
    if (!_label) return;
    const bool rewarded = _showing.kind == Kind::Rewarded;
    const Localization& texts = Localization::Of(runtime());
    if (_remaining > 0) {
        const int seconds = static_cast<int>(std::ceil(_remaining));
        _label->text = texts.Format(rewarded ? "ad_reward_in" : "ad_skip_in", seconds);
    } else {
        _label->text = texts.Get(rewarded ? "ad_close" : "ad_skip");
    }
    _close->SetInteractable(_remaining <= 0);
}

void AdOverlay::Update() {
    // Stopping at zero also keeps onCountdownEnd to a single run.
    if (_remaining <= 0 || _closed) return;
    _remaining -= static_cast<float>(runtime().clock().unscaledDeltaTime());
    if (_remaining <= 0) {
        // Set before the callback, so code called from it already sees the ad as closable.
        _remaining = 0;
        if (_showing.onCountdownEnd) _showing.onCountdownEnd();
    }
    ShowCountdown();
}

bool AdOverlay::Close() {
    if (_closed || _remaining > 0 || _showing.kind == Kind::Banner) return false;
    // Set before onClosed runs, so a second click or a Close from inside the callback returns
    // false. The object is destroyed only after the callback.
    _closed = true;
    if (_showing.onClosed) _showing.onClosed();
    Destroy(&gameObject());
    return true;
}

}  // namespace qs::game
