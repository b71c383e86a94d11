// What the player template sets on a NetworkPlayer (player.json and the template's parts); the
// defaults are the game's, stated here once.
#pragma once

#include "engine/audio/audio_clip.h"
#include "game/player/hand_item_parameters.h"
#include "game/player/player_body.h"
#include "game/player/player_hud.h"
#include "game/player/server_inventory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs::game {

struct PlayerConfig {
    MeleeDefaults melee;  // reach, damage and cooldown with nothing (or a block) in hand
    std::int32_t maxHealth = 200;
    PlayerHudSettings hud;
    std::int32_t defaultSlot = 1;  // inventory index selected when the world has loaded
    std::vector<InventoryItemSetting> initialItems;
    std::vector<InventoryItemSetting> quickItems;
    std::int32_t scoreByKill = 1000;  // what an attacker earns by killing this player
    std::int32_t scoreByHit = 20;     // ... and per damaging hit
    PlayerBodySettings body;
    std::string MuzzleFlash, BloodParticles, Arrow;  // templates: shot flash, blood, flying arrow
    AudioClipRef hitSoundEffect, deathSoundEffect, BowReload;
    // Degrees: the adjustment under which this rig's chest faces the way the camera looks. The
    // per-weapon adjustments are turned about it, so a rig whose bones rest along the body's own
    // axes (ours) aims with the view instead of twisting sideways.
    glm::vec3 spineRigAdjustment{0, -90, -90};
};

}  // namespace qs::game
