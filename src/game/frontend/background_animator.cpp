#include "game/frontend/background_animator.h"

#include "engine/runtime.h"
#include "engine/ui/image.h"

#include <cmath>

namespace qs::game {

void BackgroundAnimator::Start() {
    _startedAt = runtime().clock().time();
    // Each image keeps its own offset and scale, so no other picture drifts with this one.
    if (ui::Image* image = backgroundImage.Get()) image->textureScale = {scale, scale};
}

void BackgroundAnimator::Update() {
    ui::Image* image = backgroundImage.Get();
    if (!image) return;
    const float t = static_cast<float>(runtime().clock().time() - _startedAt);
    image->textureOffset = {std::sin(t * scrollSpeed + phase) * scrollAmplitude,
                            std::cos(phase + t * scrollSpeed * 0.5f) * scrollAmplitude};
}

}  // namespace qs::game
