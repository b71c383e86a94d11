// The lobby's camera: it drifts round the island, high over the sea and looking at its middle,
// so the first screen shows the game's world; while the character carousel is open it glides to
// the carousel and looks at the model in front.
#pragma once

#include "engine/component.h"
#include "engine/object.h"

#include <glm/vec3.hpp>

namespace qs::game {

class BackdropCamera : public Component {
public:
    glm::vec3 centre{0, 0, 0};   // what the drift circles and looks at (scene position)
    float radius = 95;           // metres from the centre
    float height = 48;           // metres above the centre
    float period = 240;          // seconds of game time for one round
    float driftTime = 0;         // seconds into the drift; the drift advances it every frame
    bool drifting = true;        // off: the drift stands still where it is (pictures, tests)
    float glideSeconds = 1.2f;   // to and from the carousel

    // The carousel's view: from `eye`, looking at `target`.
    void ShowCarousel(const glm::vec3& eye, const glm::vec3& target);
    void ShowDrift();
    bool showingCarousel() const { return _carousel; }

    void Start() override { Place(1); }
    void Update() override;

private:
    void Place(float blend);
    bool _carousel = false;
    float _glide = 1;  // 0..1 through the last change of view
    glm::vec3 _eye{0, 0, 0}, _target{0, 0, 0};
    glm::vec3 _fromEye{0, 0, 0}, _fromTarget{0, 0, 0};
};

}  // namespace qs::game
