// The graphics settings the preferences keep: what an option asks for is taken and kept, what is
// not asked for comes from what was kept, and stored values out of range or of the wrong type
// fall back to what they may be.
#include "client/graphics_settings.h"
#include "engine/preferences.h"

#include <gtest/gtest.h>

#include <memory>

namespace qs::client {
namespace {

TEST(GraphicsSettings, OptionsAreKeptAndWhatIsNotAskedForComesFromThePreferences) {
    Preferences prefs(std::make_unique<MemoryPreferenceStore>());
    const GraphicsSettings first = GraphicsSettings::Resolve(prefs, 0, "", "");
    EXPECT_EQ(first.viewDistance, 8);
    EXPECT_TRUE(first.fog && first.effects);
    EXPECT_FALSE(prefs.HasKey(GraphicsSettings::VIEW_DISTANCE_KEY)) << "nothing asked, nothing written";

    GraphicsSettings::Resolve(prefs, 12, "off", "");
    const GraphicsSettings later = GraphicsSettings::Resolve(prefs, 0, "", "off");
    EXPECT_EQ(later.viewDistance, 12) << "kept from the run before";
    EXPECT_FALSE(later.fog);
    EXPECT_FALSE(later.effects);
    EXPECT_EQ(GraphicsSettings::Load(prefs).viewDistance, 12);
}

TEST(GraphicsSettings, StoredValuesOutOfRangeOrOfTheWrongTypeFallBack) {
    Preferences prefs(std::make_unique<MemoryPreferenceStore>());
    prefs.SetInt(GraphicsSettings::VIEW_DISTANCE_KEY, 500);
    EXPECT_EQ(GraphicsSettings::Load(prefs).viewDistance, GraphicsSettings::MAX_VIEW_DISTANCE);
    prefs.SetInt(GraphicsSettings::VIEW_DISTANCE_KEY, -3);
    EXPECT_EQ(GraphicsSettings::Load(prefs).viewDistance, GraphicsSettings::MIN_VIEW_DISTANCE);
    prefs.SetString(GraphicsSettings::VIEW_DISTANCE_KEY, "far");
    prefs.SetString(GraphicsSettings::FOG_KEY, "yes");
    const GraphicsSettings s = GraphicsSettings::Load(prefs);
    EXPECT_EQ(s.viewDistance, 8);
    EXPECT_TRUE(s.fog);
}

}  // namespace
}  // namespace qs::client
