/*
 * Every frame, raises the volume of the track that belongs to the biome under the player and
 * lowers the other two by the same step while they are above their floors. The fade waits until
 * PlayAmbience has stored a player and a biome has been found. The tracks run side by side, so a
 * change of biome only moves volumes and restarts no loop.
 */
#include "game/frontend/ambient_sound_mixer.h"

#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "voxel/voxel_world.h"

#include <glm/geometric.hpp>

namespace qs::game {

void AmbientSoundMixer::Start() {
    if (!env) env = voxel::VoxelWorld::Instance(runtime());
}

Transform* AmbientSoundMixer::player() const {
    return _player ? &_player->transform() : nullptr;
}

void AmbientSoundMixer::PlayAmbience(Transform* incPlayer) {
    if (!incPlayer) {
        runtime().log().Warning("AmbientSoundMixer.PlayAmbience without a player");
        return;
    }
    _player = &incPlayer->gameObject();
    ToggleMusic(true);
}

void AmbientSoundMixer::ToggleMusic(bool state) {
    for (AudioSource* s : {jungleAudioSource.Get(), beachAudioSource.Get(), mountainAudioSource.Get()}) {
        if (!s) continue;
        if (state)
            s->Play();
        else
            s->Stop();
    }
}

void AmbientSoundMixer::Update() {
    Transform* p = player();
    if (!p) return;
    if (!env) env = voxel::VoxelWorld::Instance(runtime());
    const glm::vec3 position = p->position();
    const glm::vec3 moved = position - oldPosition;
    // Comparing the squared length with 1 spares a square root. oldPosition stays put until the
    // player is more than one unit away from it, so slow steps still add up to a new lookup.
    if (glm::dot(moved, moved) > 1 && env) {
        oldPosition = position;
        const glm::dvec3 world = glm::dvec3(position) - glm::dvec3(env->pivotOffset.x, 0, env->pivotOffset.z);
        currentBiome = env->GetBiome(world);
    }
    if (!currentBiome) return;
    AudioSource* jungle = jungleAudioSource.Get();
    AudioSource* beach = beachAudioSource.Get();
    AudioSource* mountain = mountainAudioSource.Get();
    AudioSource* current = nullptr;
    if (currentBiome == jungleBiome)
        current = jungle;
    else if (currentBiome == beachBiome)
        current = beach;
    else if (currentBiome == mountainBiome)
        current = mountain;
    // A current track at full volume ends the whole fade, the lowering below included. At 0.25 per
    // second, a rise from 0 takes 4 seconds.
    if (!current || current->volume >= 1) return;
    const float step = static_cast<float>(runtime().clock().deltaTime()) * transitionSpeed;
    current->volume += step;
    const float mountainFloor = current == jungle ? MOUNTAIN_FLOOR : 0.0f;
    auto lower = [&](AudioSource* s, float floor) {
        if (s && s != current && s->volume > floor) s->volume -= step;
    };
    lower(jungle, JUNGLE_FLOOR);
    lower(beach, 0);
    lower(mountain, mountainFloor);
}

}  // namespace qs::game
