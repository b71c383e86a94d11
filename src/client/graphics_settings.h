// The player's graphics settings, kept in the preferences: how far the terrain is drawn, whether
// distance fog hides its edge, and whether effects (swaying plants, drifting clouds, explosion
// smoke and flashes, camera shake) are shown. An option given on the command line is taken and
// kept; what is not given comes from the preferences, or the defaults.
#pragma once

#include <string>

namespace qs {
class Preferences;
}

namespace qs::client {

struct GraphicsSettings {
    static constexpr const char* VIEW_DISTANCE_KEY = "ViewDistance";
    static constexpr const char* FOG_KEY = "Fog";
    static constexpr const char* EFFECTS_KEY = "Effects";
    static constexpr int MIN_VIEW_DISTANCE = 2, MAX_VIEW_DISTANCE = 32;  // chunks

    int viewDistance = 8;  // chunks
    bool fog = true;
    bool effects = true;

    // Stored values, each clamped to what it may be; a value of the wrong type is the default.
    static GraphicsSettings Load(const Preferences& prefs);
    void Save(Preferences& prefs) const;
    // `viewDistance` 0 and empty switches keep what is stored; "on" and "off" switch.
    static GraphicsSettings Resolve(Preferences& prefs, int viewDistance, const std::string& fog, const std::string& effects);
};

}  // namespace qs::client
