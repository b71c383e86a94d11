// The "ViewWorld" scene of `quarrystead --view-world`: the island with a first-person walker on
// it and no network, kept as a viewer for content work.
#pragma once

#include <string>

namespace qs {
class Runtime;
}

namespace qs::client {

struct WorldViewerSettings {
    std::string world;        // world definition name; empty: the content's first
    int seed = -1;            // -1: the definition's own seed
    int viewDistance = 8;     // chunks
    float timeOfDay = 10.5f;  // hours
};

constexpr const char* VIEW_WORLD_SCENE = "ViewWorld";

void RegisterWorldViewer(Runtime& runtime, const WorldViewerSettings& settings);

}  // namespace qs::client
