// The ambience follows the biome under the player: the current loop rises at the transition
// speed while the others fall to their floors, and nothing is looked up before the player moves.
#include "game/frontend/ambient_sound_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "support/voxel_world_fixture.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using game::AmbientSoundMixer;

// A flat voxel world, three looping sources and a bare player object are enough to run the mixer
// without the game's scenes. The rig wires each source and biome to the mixer; a test then sets
// volumes and a player position, calls PlayAmbience with the player's transform and steps frames.
// As the world holds only grassland, a test chooses the current loop by assigning grassland to one
// of the mixer's biome fields.
struct MixerRig {
    MixerRig() : rig([](voxel::VoxelWorld& w) { w.SetWorld(Resolved(FlatWorld(), w.content())); }) {
        Scene& scene = rig.rt->scenes().Active();
        GameObject& o = scene.CreateObject("AmbientSoundMixer");
        mixer = &o.AddComponent<AmbientSoundMixer>();
        for (auto* slot : {&jungle, &beach, &mountain}) {
            *slot = &scene.CreateObject("track", &o.transform()).AddComponent<AudioSource>();
            (*slot)->loop = true;
            (*slot)->clip = MakeClip("ambience");
        }
        mixer->jungleAudioSource = jungle;
        mixer->beachAudioSource = beach;
        mixer->mountainAudioSource = mountain;
        const auto& content = rig.world->content();
        mixer->jungleBiome = content.Biome("Jungle");
        mixer->beachBiome = content.Biome("Beach");
        mixer->mountainBiome = content.Biome("Mountain");
        player = &scene.CreateObject("LocalPlayer");
    }
    VoxelWorldRig rig;
    AmbientSoundMixer* mixer = nullptr;
    AudioSource *jungle = nullptr, *beach = nullptr, *mountain = nullptr;
    GameObject* player = nullptr;
};

TEST(AmbientSoundMixer, WalkingFromJungleIntoBeachFadesOverFourSeconds) {
    MixerRig m;
    // The flat test world is all grassland: let grassland stand for the beach here.
    m.mixer->beachBiome = m.rig.world->content().Biome("Grassland");
    m.jungle->volume = 1;
    m.beach->volume = 0;
    // The mountain starts at 0.1 so that its fall to a floor of 0 can be seen.
    m.mountain->volume = 0.1f;
    m.player->transform().SetPosition({5, 21, 5});
    m.mixer->PlayAmbience(&m.player->transform());
    EXPECT_TRUE(m.jungle->isPlaying() && m.beach->isPlaying() && m.mountain->isPlaying());
    m.rig.rt.Step(120);  // 2 seconds
    // The loop rises by 0.25 a second, so 120 frames at 60 a second give 0.5.
    EXPECT_NEAR(m.beach->volume, 0.5f, 0.02f);
    // A full fade takes 240 frames; these bring the total to 245, with a few to spare.
    m.rig.rt.Step(125);
    EXPECT_GE(m.beach->volume, 1.0f);
    // One frame adds about 0.004, so the last step may carry the volume slightly past 1, but no
    // further step may follow.
    EXPECT_LT(m.beach->volume, 1.01f);
    // The jungle does not fall silent: it has dropped from 1 to a floor of 0.1, while the
    // mountain's floor is 0.
    EXPECT_NEAR(m.jungle->volume, 0.1f, 0.01f);
    EXPECT_NEAR(m.mountain->volume, 0.0f, 0.01f) << "with the beach current the mountain's floor is 0";
    const float jungle = m.jungle->volume;
    m.rig.rt.Step(60);
    EXPECT_FLOAT_EQ(m.jungle->volume, jungle) << "nothing moves once the current loop is full";

    m.mixer->ToggleMusic(false);
    EXPECT_FALSE(m.jungle->isPlaying() || m.beach->isPlaying() || m.mountain->isPlaying());
}

TEST(AmbientSoundMixer, APlayerNearTheOriginIsNotLookedUpUntilItMoves) {
    MixerRig m;
    // Makes the ground everywhere count as jungle, so a lookup made too early would set the
    // current biome and raise the volume.
    m.mixer->jungleBiome = m.rig.world->content().Biome("Grassland");
    m.jungle->volume = 0;
    m.player->transform().SetPosition({0.5f, 0, 0.5f});
    m.mixer->PlayAmbience(&m.player->transform());
    m.rig.rt.Step(30);
    // Null shows that no lookup took place, not that one found nothing.
    EXPECT_EQ(m.mixer->currentBiome, nullptr);
    EXPECT_FLOAT_EQ(m.jungle->volume, 0);
    m.player->transform().SetPosition({3, 21, 3});
    m.rig.rt.Step(30);
    EXPECT_EQ(m.mixer->currentBiome, m.mixer->jungleBiome);
    // Half a second at 0.25 a second gives about 0.125, just above this bound.
    EXPECT_GT(m.jungle->volume, 0.1f);
}

}  // namespace
}  // namespace qs::test
