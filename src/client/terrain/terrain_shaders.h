// GLSL of the terrain and the sky. The terrain's vertex shader unpacks the mesher's 12-byte
// vertices (the bit layout is PackVertex's), lights them by their sky and block light under the
// time of day, sways plants and leaves, and fogs them; water is coloured and made transparent by
// the depth under it, ripples and foams at the shore. The sky has the sun, the moon, stars and
// drifting clouds.
#pragma once

namespace qs::client {

extern const char* const TERRAIN_VS;
extern const char* const TERRAIN_FS;
extern const char* const SKY_VS;
extern const char* const SKY_FS;

}  // namespace qs::client
