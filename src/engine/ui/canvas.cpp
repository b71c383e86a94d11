#include "engine/ui/canvas.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/layout_controller.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"

#include <algorithm>

namespace qs::ui {
namespace {

void LayOut(GameObject& go) {
    if (auto* rt = go.GetComponent<RectTransform>()) rt->Sync();
    for (auto* layout : go.GetComponents<ILayoutController>())
        if (auto* c = dynamic_cast<Component*>(layout); c && c->isActiveAndEnabled())
            go.runtime().Guard(*c, "ApplyLayout", [&] { layout->ApplyLayout(); });
    auto children = go.transform().children();  // a layout callback may re-parent
    for (Transform* child : children)
        if (child->gameObject().activeSelf()) LayOut(child->gameObject());
}

}  // namespace

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Canvas::OnEnable() { runtime().Static<CanvasRegistry>().canvases.push_back(this); }

void Canvas::OnDisable() { std::erase(runtime().Static<CanvasRegistry>().canvases, this); }

void Canvas::LateUpdate() {
    if (isRootCanvas()) UpdateLayout();
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) root = c;
    return root;
}

int Canvas::EffectiveSortingOrder() const {
    if (overrideSorting || isRootCanvas()) return sortingOrder;
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) return c->EffectiveSortingOrder();
    return sortingOrder;
}

float Canvas::scaleFactor() const {
    if (!isRootCanvas()) return rootCanvas()->scaleFactor();
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->enabled())
        return scaler->ScaleFor(runtime().Static<Screen>());
    return _scaleFactor;
}

void Canvas::SetScaleFactor(float factor) {
    if (!(factor > 0)) {
        runtime().log().Warning("Canvas '{}': scale factor {} ignored, it must be above 0", gameObject().name(), factor);
        return;
    }
    _scaleFactor = factor;
}

glm::vec2 Canvas::size() const {
    const Screen& screen = runtime().Static<Screen>();
    glm::vec2 pixels(std::max(screen.width, 1), std::max(screen.height, 1));
    return pixels / scaleFactor();
}

void Canvas::ApplyScreen() {
    const Screen& screen = runtime().Static<Screen>();
    float s = scaleFactor();
    transform().SetPosition({std::max(screen.width, 1) * 0.5f, std::max(screen.height, 1) * 0.5f, 0.0f});
    transform().SetRotation(glm::quat(1, 0, 0, 0));
    transform().SetLocalScale({s, s, 1.0f});
}

void Canvas::UpdateLayout() {
    if (!isRootCanvas()) {
        rootCanvas()->UpdateLayout();
        return;
    }
    LayOut(gameObject());
}

}  // namespace qs::ui
