/*
 * Flattens the canvas hierarchies into one draw list. Collect lays out each active root canvas and
 * then has Walk descend from it, carrying the inherited group effect, clip, raycaster state and
 * sorting order down to the graphics. Parents are listed before their children and earlier
 * siblings before later ones, and the final sort keeps that order among equal sorting orders.
 */
#include "engine/ui/graphic_collector.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>

namespace qs::ui {
namespace {

struct WalkState {
    CanvasGroup::Effect group;
    Rect clip;
    bool clipped = false;
    bool raycaster = false;
    int sortingOrder = 0;
};

// state is taken by value: what an object changes reaches its own subtree but not its siblings.
void Walk(GameObject& go, WalkState state, std::vector<DrawItem>& out) {
    if (go.isDestroyed()) return;  // gone at the end of this frame: neither drawn nor hit
    if (auto* canvas = go.GetComponent<Canvas>()) {
        if (!canvas->enabled()) return;  // a switched-off canvas hides its subtree
        state.sortingOrder = canvas->EffectiveSortingOrder();
        if (auto* r = go.GetComponent<GraphicRaycaster>()) state.raycaster = r->enabled();
    }
    // Walking down, a group that ignores its parents starts the effect afresh.
    auto groups = go.GetComponents<CanvasGroup>();
    // Resetting takes a pass of its own before combining; in a single loop, a later group that
    // ignores its parents would wipe out an earlier one on the same object.
    for (CanvasGroup* g : groups)
        if (g->enabled() && g->ignoreParentGroups) state.group = {};
    for (CanvasGroup* g : groups)
        if (g->enabled()) state.group.Combine(*g);
    if (auto* mask = go.GetComponent<RectMask2D>(); mask && mask->enabled()) {
        if (auto* rt = go.GetComponent<RectTransform>()) {
            Rect r = rt->ScreenRect();
            // Nested masks can only narrow the clip. It is applied before the graphics below, so a
            // mask also clips graphics on its own object.
            state.clip = state.clipped ? state.clip.Intersect(r) : r;
            state.clipped = true;
        }
    }
    for (Graphic* g : go.GetComponents<Graphic>()) {
        if (!g->enabled()) continue;
        DrawItem item;
        item.graphic = g;
        item.rect = g->ScreenRect();
        item.color = g->color * g->tint;
        item.color.a *= state.group.alpha;
        item.clip = state.clip;
        item.clipped = state.clipped;
        item.raycastable = g->raycastTarget && state.raycaster && state.group.blocksRaycasts;
        item.sortingOrder = state.sortingOrder;
        out.push_back(item);
    }
    auto children = go.transform().children();
    for (Transform* child : children)
        if (child->gameObject().activeSelf()) Walk(child->gameObject(), state, out);
}

}  // namespace

std::vector<DrawItem> GraphicCollector::Collect(Runtime& runtime) {
    std::vector<DrawItem> out;
    auto canvases = runtime.Static<CanvasRegistry>().canvases;  // copy: layout may enable others
    for (Canvas* c : canvases) {
        // Nested canvases are skipped here because Walk reaches them through their root; listing
        // them again would draw them twice. Layout must precede Walk, which reads the finished
        // rectangles.
        if (!c->isRootCanvas() || !c->isActiveAndEnabled()) continue;
        c->UpdateLayout();
        Walk(c->gameObject(), WalkState{}, out);
    }
    // Stable: within one sorting order the hierarchy order (later is on top) is kept.
    std::stable_sort(out.begin(), out.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.sortingOrder < b.sortingOrder; });
    return out;
}

}  // namespace qs::ui
