// GLSL of the terrain. The vertex shader unpacks the mesher's 12-byte vertices (the bit layout is
// PackVertex's), lights them by their sky and block light under the time of day, sways plants and
// leaves, and fogs them; in the water pass, water is coloured and made transparent by the depth
// under it, ripples and foams at the shore.
#pragma once

namespace qs::client {

// Both without their version line: a pass puts it and its defines (WATER, CRACK, ...) first.
extern const char* const TERRAIN_VS;
extern const char* const TERRAIN_FS;

}  // namespace qs::client
