#include "game/objects/obseticles_react.h"

#include "engine/game_object.h"
#include "engine/runtime.h"

namespace qs::game {

void ObseticlesReact::Start() {
    // Its own object's anchor first: a scene holds one per player.
    if (Transform* own = transform().FindDeep(CAMERA_ANCHOR))
        camera = &own->gameObject();
    else
        camera = runtime().scenes().Find(CAMERA_ANCHOR);
}

}  // namespace qs::game
