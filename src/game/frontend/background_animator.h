// A background picture of the front-end screens that drifts slowly: its texture is scaled and
// its offset swings on a sine in x and on a cosine at half the rate in y.
#pragma once

#include "engine/component.h"
#include "engine/object.h"

namespace qs::ui {
class Image;
}

namespace qs::game {

class BackgroundAnimator : public Component {
public:
    Handle<ui::Image> backgroundImage;
    float scale = 0.9f;            // texture scale on both axes
    float scrollSpeed = 0.005f;    // radians per second of the drift
    float scrollAmplitude = 2;     // texture units
    float phase = 0;               // radians

    void Start() override;
    void Update() override;

private:
    double _startedAt = 0;  // seconds of game time
};

}  // namespace qs::game
