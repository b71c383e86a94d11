/*
 * Computes a rectangle from the parent's size, the anchors and sizeDelta, and keeps the
 * transform's local position and the anchored position in agreement. Sizes are worked out afresh
 * on each call by walking up the parents, while positions are reconciled in Sync. Sync trusts the
 * parent to be in line already, so the screen conversions run SyncChain first.
 */
#include "engine/ui/rect_transform.h"

#include "engine/game_object.h"
#include "engine/ui/canvas.h"

#include <vector>

namespace qs::ui {
namespace {

Canvas* RootCanvasOn(const GameObject& go) {
    Canvas* c = go.GetComponent<Canvas>();
    return c && c->isRootCanvas() ? c : nullptr;
}

}  // namespace

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

glm::vec2 RectTransform::ParentSize() const {
    RectTransform* p = parentRect();
    return p ? p->rect().size() : glm::vec2(0.0f);
}

// With a parent of 800 by 600, anchors from 0 to 1 and a sizeDelta of -20, the size is 780 by 580;
// a centred pivot puts min at (-390, -290). Without a parent rectangle the size is sizeDelta
// alone.
Rect RectTransform::rect() const {
    glm::vec2 size;
    if (Canvas* c = RootCanvasOn(gameObject()))
        size = c->size();
    else
        size = ParentSize() * (anchorMax - anchorMin) + sizeDelta;
    glm::vec2 min = -size * pivot;
    return {min, min + size};
}

glm::vec2 RectTransform::AnchorReference() const {
    RectTransform* p = parentRect();
    if (!p) return glm::vec2(0.0f);
    Rect pr = p->rect();
    return pr.min + pr.size() * (anchorMin + (anchorMax - anchorMin) * pivot);
}

void RectTransform::Sync() {
    if (Canvas* c = RootCanvasOn(gameObject())) {
        c->ApplyScreen();  // a root canvas is placed by the screen, not by anchors
        return;
    }
    glm::vec3 local = transform().localPosition();
    glm::vec2 reference = AnchorReference();
    // Someone moved the transform (or re-parented it) since the last sync: that is the new
    // anchored position. Otherwise the anchored position holds and the parent may have resized.
    if (glm::vec2(local) != _syncedLocal) _anchoredPosition = glm::vec2(local) - reference;
    glm::vec2 placed = reference + _anchoredPosition;
    transform().SetLocalPosition({placed, local.z});
    _syncedLocal = placed;
}

// Parents go first, as the list is filled from child to root and walked backwards.
void RectTransform::SyncChain() {
    std::vector<RectTransform*> chain;
    for (RectTransform* r = this; r; r = r->parentRect()) chain.push_back(r);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Sync();
}

glm::vec2 RectTransform::anchoredPosition() {
    Sync();
    return _anchoredPosition;
}

void RectTransform::SetAnchoredPosition(glm::vec2 position) {
    // Takes in any outside move first; otherwise the second Sync would see that move and overwrite
    // the new position.
    Sync();
    _anchoredPosition = position;
    Sync();
}

glm::vec2 RectTransform::offsetMin() { return anchoredPosition() - sizeDelta * pivot; }
glm::vec2 RectTransform::offsetMax() { return anchoredPosition() + sizeDelta * (glm::vec2(1.0f) - pivot); }

// The upper-right corner stays put. With width 100, pivot 0.5 and position 0, moving the left
// offset from -50 to -70 gives width 120 and position -10, so the right offset is still 50.
void RectTransform::SetOffsetMin(glm::vec2 offset) {
    glm::vec2 delta = offset - offsetMin();
    sizeDelta -= delta;
    SetAnchoredPosition(anchoredPosition() + delta * (glm::vec2(1.0f) - pivot));
}

void RectTransform::SetOffsetMax(glm::vec2 offset) {
    glm::vec2 delta = offset - offsetMax();
    sizeDelta += delta;
    SetAnchoredPosition(anchoredPosition() + delta * pivot);
}

void RectTransform::SetAnchors(glm::vec2 min, glm::vec2 max, glm::vec2 offMin, glm::vec2 offMax) {
    anchorMin = min;
    anchorMax = max;
    sizeDelta = offMax - offMin;
    SetAnchoredPosition(offMin + sizeDelta * pivot);
}

std::array<glm::vec2, 4> RectTransform::ScreenCorners() {
    SyncChain();
    Rect r = rect();
    const glm::vec3 local[4] = {{r.min.x, r.min.y, 0}, {r.min.x, r.max.y, 0}, {r.max.x, r.max.y, 0}, {r.max.x, r.min.y, 0}};
    std::array<glm::vec2, 4> out;
    for (int i = 0; i < 4; ++i) out[i] = glm::vec2(transform().TransformPoint(local[i]));
    return out;
}

// Rotated corners need not keep their order, so the bounds are taken over all four.
Rect RectTransform::ScreenRect() {
    auto c = ScreenCorners();
    Rect r{c[0], c[0]};
    for (const auto& p : c) {
        r.min = glm::min(r.min, p);
        r.max = glm::max(r.max, p);
    }
    return r;
}

glm::vec2 RectTransform::ScreenToLocal(glm::vec2 screen) {
    SyncChain();
    return glm::vec2(transform().InverseTransformPoint({screen, transform().position().z}));
}

}  // namespace qs::ui
