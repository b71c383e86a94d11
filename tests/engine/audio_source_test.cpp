// One-shot sounds of a source whose object goes away before any output took them.
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/render/render_effects.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

namespace qs {
namespace {

// Plays one sound through a source and takes its object away in the same frame, once with Destroy
// and once with SetActive(false). The next Step must still hand that one sound to RenderEffects,
// with the position of the object.
TEST(AudioSource, OneShotsOfASourceDestroyedOrSwitchedOffInTheSameFrameAreStillHeard) {
    // Each round builds its own runtime, so no sound of the first can be counted in the second.
    for (bool destroy : {true, false}) {
        test::TestRuntime rt;
        RenderEffects::Of(*rt).SetCollecting(true);
        GameObject& item = rt->scenes().Active().CreateObject("Item");
        item.transform().SetPosition({4, 5, 6});
        auto& source = item.AddComponent<AudioSource>();
        source.volume = 0.5f;
        rt.Step();
        source.PlayOneShot(MakeClip("pickup"), 0.8f);
        if (destroy)
            Destroy(&item);
        else
            item.SetActive(false);
        rt.Step();
        const auto sounds = RenderEffects::Of(*rt).TakeSounds();
        ASSERT_EQ(sounds.size(), 1u) << (destroy ? "destroyed" : "switched off");
        EXPECT_EQ(sounds[0].clip->name, "pickup");
        EXPECT_EQ(sounds[0].position, glm::vec3(4, 5, 6));
        // The source's volume times the shot's own: 0.5 * 0.8 = 0.4.
        EXPECT_FLOAT_EQ(sounds[0].volume, 0.4f);
        if (!destroy) {
            EXPECT_TRUE(source.TakeOneShots().empty()) << "and not played a second time";
        }
    }
}

}  // namespace
}  // namespace qs
