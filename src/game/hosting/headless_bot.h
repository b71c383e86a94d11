// A headless bot: runs an action script (bot_script.h) on the local player by writing the voxel
// world's input state, as the keyboard would, and typing console lines into the HUD's console,
// and logs what came of it: hits (the target's life bar reaching this client), score, kills (of
// creatures by name and net id), pickups, placements and the inventory.
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "game/hosting/bot_script.h"
#include "voxel/input_controller.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qs::voxel {
struct ItemDefinition;
class VoxelWorld;
}  // namespace qs::voxel

namespace qs::game {

class NetworkMob;
class NetworkPlayer;

class HeadlessBot : public Component {
public:
    static constexpr float AUTO_RESPAWN_DELAY = 2;  // seconds a dead bot lies before it comes back
    void SetScript(BotScript script);
    bool finished() const { return _finished; }

    // Every frame: puts the bot's input into the world of the current scene.
    void Update() override;
    // After every frame: what happened to the local player.
    void LateUpdate() override;

    // The input phase of a frame (BotInput).
    void Drive(voxel::InputController& input, float now);

private:
    NetworkPlayer* Player() const;
    bool Ready(NetworkPlayer* p) const;
    // A dead player: the script waits, and the bot comes back through the respawn menu, at once
    // when the script says `respawn`, else after AUTO_RESPAWN_DELAY.
    void WhileDead(float now);
    bool RespawnThroughMenu();
    // Runs the current action for this frame; false when the frame is used up.
    bool Step(voxel::InputController& input, float now, NetworkPlayer& p);
    void Press(voxel::InputController& input, voxel::InputButtonNames button, float now);
    void Look(voxel::InputController& input, NetworkPlayer& p, float yaw, float pitch);
    void Aim(voxel::InputController& input, NetworkPlayer& p, const std::string& name);
    void AimNearest(voxel::InputController& input, NetworkPlayer& p, const std::string& kind);
    void Face(voxel::InputController& input, NetworkPlayer& p, const glm::vec3& point, const std::string& what);
    void Select(NetworkPlayer& p, const BotAction& a);
    // A wait until's condition: the named player within (or beyond) its distance of `p`.
    bool PlayerIsAt(NetworkPlayer& p, const BotAction& a) const;
    const voxel::ItemDefinition* FirstBlock(NetworkPlayer& p) const;
    void Say(const std::string& line);
    void LogInventory(NetworkPlayer& p);
    void ReportOutcomes(NetworkPlayer& p);

    std::deque<BotAction> _queue;
    std::optional<BotAction> _current;
    double _startedAt = 0;
    bool _finished = false, _announcedStart = false;
    bool _releaseFrame = false;  // the frame after a press, in which the button goes up
    std::vector<voxel::InputButtonNames> _held;
    Handle<voxel::VoxelWorld> _installedIn;

    // What was last seen of the local player, to tell what changed.
    bool _watching = false;
    int _score = 0;
    float _lifebarTime = 0;
    double _lastPlaceAt = -1e9;
    float _diedAt = -1;  // when the player last died; -1 while it lives
    std::map<const voxel::ItemDefinition*, float> _inventory;
    Handle<NetworkMob> _struck;  // the creature last hit, until it dies or another is hit
    std::uint32_t _lastKill = 0;  // net id of the creature last reported killed
};

// The bot's input controller: the same state the keyboard writes, filled from the script.
class BotInput : public voxel::InputController {
public:
    explicit BotInput(HeadlessBot& bot) : _bot(&bot) {}

protected:
    void UpdateInputState(float now) override {
        if (HeadlessBot* bot = _bot.Get()) bot->Drive(*this, now);
    }

private:
    Handle<HeadlessBot> _bot;
};

}  // namespace qs::game
