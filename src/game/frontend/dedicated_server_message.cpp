#include "game/frontend/dedicated_server_message.h"

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace qs::game {

void DedicatedServerMessage::Start() {
    Scene& scene = gameObject().scene();
    GameObject& canvasObject = scene.CreateObject("DedicatedServerMessageCanvas");
    canvasObject.AddComponent<ui::RectTransform>();
    canvasObject.AddComponent<ui::Canvas>();
    canvasObject.AddComponent<ui::CanvasScaler>();
    canvasObject.AddComponent<ui::GraphicRaycaster>().SetEnabled(false);

    GameObject& band = scene.CreateObject("DedicatedServerMessage", &canvasObject.transform());
    auto& bandRect = band.AddComponent<ui::RectTransform>();
    bandRect.SetAnchors({0.01f, 0.01f}, {0.99f, 0.2f}, {0, 0}, {0, 0});
    band.AddComponent<ui::Image>().color = ui::Color{0, 0, 0, 1};

    GameObject& message = scene.CreateObject("MessageText", &band.transform());
    auto& textRect = message.AddComponent<ui::RectTransform>();
    textRect.SetAnchors({0.02f, 0.02f}, {0.98f, 0.98f}, {0, 0}, {0, 0});
    auto& text = message.AddComponent<ui::Text>();
    text.alignment = ui::TextAnchor::MiddleCenter;
    text.color = ui::Color{1, 1, 1, 1};
    text.font = "Arial.ttf";
    text.bestFit = true;
    text.text = Localization::Of(runtime()).Get(TEXT_KEY);
}

}  // namespace qs::game
