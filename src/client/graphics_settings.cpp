#include "client/graphics_settings.h"

#include "engine/preferences.h"

#include <algorithm>

namespace qs::client {

GraphicsSettings GraphicsSettings::Load(const Preferences& prefs) {
    GraphicsSettings s;
    s.viewDistance = std::clamp(prefs.GetInt(VIEW_DISTANCE_KEY, s.viewDistance), MIN_VIEW_DISTANCE, MAX_VIEW_DISTANCE);
    s.fog = prefs.GetInt(FOG_KEY, 1) != 0;
    s.effects = prefs.GetInt(EFFECTS_KEY, 1) != 0;
    return s;
}

void GraphicsSettings::Save(Preferences& prefs) const {
    prefs.SetInt(VIEW_DISTANCE_KEY, viewDistance);
    prefs.SetInt(FOG_KEY, fog ? 1 : 0);
    prefs.SetInt(EFFECTS_KEY, effects ? 1 : 0);
}

GraphicsSettings GraphicsSettings::Resolve(Preferences& prefs, int viewDistance, const std::string& fog,
                                           const std::string& effects) {
    GraphicsSettings s = Load(prefs);
    if (viewDistance > 0) s.viewDistance = std::clamp(viewDistance, MIN_VIEW_DISTANCE, MAX_VIEW_DISTANCE);
    if (!fog.empty()) s.fog = fog == "on";
    if (!effects.empty()) s.effects = effects == "on";
    if (viewDistance > 0 || !fog.empty() || !effects.empty()) s.Save(prefs);
    return s;
}

}  // namespace qs::client
