// The sky behind the terrain: a gradient from the horizon to the zenith for the time of day, the
// sun, the moon opposite it, stars turning with the night, and clouds drifting on a layer high
// above the island (a tiling cloud texture made once, so a pixel of sky costs one look-up).
// Drawn on the far plane after everything opaque, so only the pixels nothing covers pay for it.
#pragma once

#include "client/gl/gl_program.h"
#include "client/gl/scene_light.h"
#include "client/gl/view_camera.h"

#include <cstdint>
#include <vector>

namespace qs {
class Log;
}

namespace qs::client {

struct RenderStats;

class SkyRenderer {
public:
    static constexpr int CLOUD_SIZE = 128;  // texels per side of the tiling cloud texture

    ~SkyRenderer();
    bool Init(Log& log);
    void Draw(const ViewCamera& camera, const SceneLight& light, RenderStats& stats);

    // What the frame's sky shows beyond its gradient and sun, as the shader variant to draw with.
    enum Feature { NIGHT = 1, MOON = 2, CLOUDS = 4, FEATURE_SETS = 8 };
    static int Features(const ViewCamera& camera, const SceneLight& light);

    // Cloud cover 0..255 per texel, tiling in both directions; the same every run.
    static std::vector<std::uint8_t> CloudTexels();

private:
    GlProgram _shaders[FEATURE_SETS];
    unsigned _vao = 0, _clouds = 0;
};

}  // namespace qs::client
