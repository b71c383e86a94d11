// Three looping ambience tracks (jungle, beach, mountain) that cross-fade by the biome of the
// voxel world under the local player. The local player starts it; the in-game menu's music
// switch turns it on and off.
#pragma once

#include "engine/component.h"
#include "engine/object.h"

#include <glm/vec3.hpp>

namespace qs {
class AudioSource;
class GameObject;
}  // namespace qs
namespace qs::voxel {
struct BiomeDefinition;
class VoxelWorld;
}  // namespace qs::voxel

namespace qs::game {

class AmbientSoundMixer : public Component {
public:
    static constexpr float JUNGLE_FLOOR = 0.1f;    // the jungle never falls silent
    static constexpr float MOUNTAIN_FLOOR = 0.1f;  // while the jungle is current

    Handle<AudioSource> jungleAudioSource, beachAudioSource, mountainAudioSource;
    const voxel::BiomeDefinition* jungleBiome = nullptr;
    const voxel::BiomeDefinition* beachBiome = nullptr;
    const voxel::BiomeDefinition* mountainBiome = nullptr;
    voxel::VoxelWorld* env = nullptr;
    float transitionSpeed = 0.25f;  // volume per second
    glm::vec3 oldPosition{0.0f};
    const voxel::BiomeDefinition* currentBiome = nullptr;

    // The local player, once it has started; remembers it and starts all three loops.
    void PlayAmbience(Transform* incPlayer);
    void ToggleMusic(bool state);
    Transform* player() const;

    void Start() override;
    void Update() override;

private:
    Handle<GameObject> _player;
};

}  // namespace qs::game
