#include "game/hosting/headless_bot.h"

#include "engine/game_object.h"
#include "engine/physics/character_controller.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "game/frontend/free_respawnes_controller.h"
#include "game/hosting/death_screen.h"
#include "game/hosting/ingame_menu.h"
#include "game/creatures/network_mob.h"
#include "game/objects/network_item.h"
#include "game/hud/game_ui_canvas_controller.h"
#include "game/player/network_player.h"
#include "engine/preferences.h"
#include "game/player/player_hud.h"
#include "game/world/network_damage_taker.h"
#include "net/network_client.h"
#include "net/replicated_object.h"
#include "voxel/item_definition.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_definition.h"
#include "voxel/voxel_world.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace qs::game {
namespace {

using voxel::InputButtonNames;
using voxel::InputButtonPressState;

// The way round from `from` to `to`, in -180..180 degrees.
float Turn(float from, float to) {
    // The remainder lies between -360 and 360, so one correction is enough: from 350 to 10 gives
    // -340, then 20, a short turn instead of nearly a full circle.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

bool IsBlock(const voxel::ItemDefinition* item) {
    return item && item->category == voxel::ItemCategory::Voxel && item->voxelType;
}

constexpr float CHEST_HEIGHT = 1.2f;  // above a player's feet, where a shot finds the body
constexpr float REACHABLE_HEIGHT = 2.5f;  // units above or below the bot an item it walks to may lie

std::string NameOf(const voxel::ItemDefinition* item) { return item ? item->name : std::string("nothing"); }

bool SameWord(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// When the local player's life bar of its target was last (re)started.
float LifebarTime(const NetworkPlayer& p) { return p.hud() ? p.hud()->lifebarShownAt() : 0; }

}  // namespace

void HeadlessBot::WhileDead(float now) {
    Log& log = runtime().log();
    if (_diedAt < 0) {
        _diedAt = now;
        log.Info("Bot died");
    }
    const bool asked = (_current && _current->kind == BotActionKind::Respawn) ||
                       (!_current && !_queue.empty() && _queue.front().kind == BotActionKind::Respawn);
    if (!asked && now - _diedAt < AUTO_RESPAWN_DELAY) return;
    if (!RespawnThroughMenu()) return;  // its menu is not up yet
    _diedAt = -1;
    if (!asked) return;
    if (_current) _current.reset();
    else {
        log.Info("Bot: respawn (line {})", _queue.front().line);
        _queue.pop_front();
    }
}

bool HeadlessBot::RespawnThroughMenu() {
    auto* menu = runtime().scenes().FindObjectOfType<IngameMenu>();
    GameObject* respawn = menu ? menu->respawnMenu.Get() : nullptr;
    auto* death = respawn && respawn->activeSelf() ? respawn->GetComponent<DeathScreen>() : nullptr;
    if (!death) return false;
    Runtime& r = runtime();
    const std::int32_t free = FreeRespawnesController::GetFreeSpawns(r.prefs());
    if (free > 0) {
        death->FreeRespawnPlayer();
        r.log().Info("Bot respawns with a free respawn ({} left)", free - 1);
    } else {
        // No advertisement is shown without a display: the menu's respawn goes on at once.
        death->RespawnPlayer();
        r.log().Info("Bot respawns through the advertisement place (none is shown without a display)");
    }
    return true;
}

void HeadlessBot::SetScript(BotScript script) {
    _queue.assign(script.actions.begin(), script.actions.end());
    _current.reset();
    _finished = false;
}

NetworkPlayer* HeadlessBot::Player() const {
    net::ReplicatedObject* o = net::NetworkClient::For(runtime()).localPlayer();
    auto* p = o ? o->GetComponent<NetworkPlayer>() : nullptr;
    return p && p->isActiveAndEnabled() ? p : nullptr;
}

// The script runs while the local player stands in a grown world, able to move.
bool HeadlessBot::Ready(NetworkPlayer* p) const {
    // The world the runtime holds now, not one the player remembers: a scene's world can be gone.
    const voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(runtime());
    if (!p || !p->isAlive() || !p->inventory() || !world || !world->isInitialized()) return false;
    const CharacterController* body = p->body().controller();
    return !body || body->isActiveAndEnabled();
}

void HeadlessBot::Update() {
    voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(runtime());
    // A world already served is left alone. After a scene change the instance differs, and the new
    // world needs a BotInput of its own or the script would stop there.
    if (!world || _installedIn == world) return;
    world->SetInputController(std::make_unique<BotInput>(*this));
    _installedIn = world;
}

void HeadlessBot::Drive(voxel::InputController& input, float now) {
    input.horizontalAxis = input.verticalAxis = 0;
    input.mouseX = input.mouseY = input.mouseScrollWheel = 0;
    input.isAxisInUse = false;
    for (InputButtonNames b : _held) input.SetButton(b, InputButtonPressState::Up, now);
    _held.clear();
    NetworkPlayer* p = Player();
    if (p && p->gameOver()) return WhileDead(now);
    if (!Ready(p) || _finished) return;
    if (!_announcedStart) {
        _announcedStart = true;
        runtime().log().Info("Bot starts: {} actions", _queue.size());
    }
    // A playing person keeps the pointer captured for mouse look; a bot has no window to click
    // into when something gives the pointer back.
    if (voxel::FirstPersonController* fpc = p->body().firstPerson(); fpc && !fpc->cursorLocked()) fpc->SetCursorLocked(true);
    if (_releaseFrame) {
        _releaseFrame = false;
        return;
    }
    // Actions that take no time (select, a finished wait) let the next one start in the same frame.
    for (int i = 0; i < 64 && Step(input, now, *p); ++i) {}
}

bool HeadlessBot::Step(voxel::InputController& input, float now, NetworkPlayer& p) {
    Log& log = runtime().log();
    if (!_current) {
        if (_queue.empty()) {
            _finished = true;
            log.Info("Bot finished its script");
            return false;
        }
        _current = _queue.front();
        _queue.pop_front();
        _startedAt = now;
        log.Info("Bot: {}{}", _current->Text(),
                 _current->line > 0 ? " (line " + std::to_string(_current->line) + ")" : std::string(" (random)"));
        if (_current->kind == BotActionKind::Random) {
            const std::vector<BotAction> actions = BotScript::Expand(_current->seed, _current->seconds);
            _queue.insert(_queue.begin(), actions.begin(), actions.end());
            _current.reset();
            return true;
        }
    }
    const BotAction a = *_current;
    const double elapsed = now - _startedAt;
    switch (a.kind) {
    case BotActionKind::Look:
        Look(input, p, a.yaw, a.pitch);
        _current.reset();
        return false;
    case BotActionKind::Aim:
        if (a.nearest) AimNearest(input, p, a.item);
        else Aim(input, p, a.item);
        _current.reset();
        return false;
    case BotActionKind::Walk:
        if (elapsed < a.seconds) {
            input.verticalAxis = a.direction == BotWalkDirection::Forward ? 1.0f : a.direction == BotWalkDirection::Back ? -1.0f : 0.0f;
            input.horizontalAxis = a.direction == BotWalkDirection::Right ? 1.0f : a.direction == BotWalkDirection::Left ? -1.0f : 0.0f;
            input.isAxisInUse = true;
            return false;
        }
        _current.reset();
        return true;
    case BotActionKind::Wait:
        if (a.until == BotWaitUntil::Time ? elapsed < a.seconds : !PlayerIsAt(p, a)) return false;
        _current.reset();
        return true;
    case BotActionKind::Respawn:
        return false;  // alive: it waits for the death it then comes back from (WhileDead)
    case BotActionKind::Select:
        _current.reset();
        if (a.slot > 0) {
            // The number key of that quick slot, as the keyboard presses it.
            Press(input, static_cast<InputButtonNames>(static_cast<int>(InputButtonNames::Custom1) + a.slot - 1), now);
            return false;
        }
        Select(p, a);
        return true;
    case BotActionKind::Place: {
        // A block in hand first; the press follows in the next frame, with the hand changed.
        if (!IsBlock(p.inventory()->GetSelectedItem().item)) {
            const voxel::ItemDefinition* block = FirstBlock(p);
            _current.reset();
            if (!block) {
                log.Info("Bot cannot place: no block in the inventory");
                return true;
            }
            log.Info("Bot takes {} in hand to place it", block->name);
            p.inventory()->SetSelectedItemIndex(p.inventory()->IndexOf(block));
            _queue.push_front(a);
            return false;
        }
        _lastPlaceAt = now;
        Press(input, InputButtonNames::Button1, now);
        _current.reset();
        return false;
    }
    case BotActionKind::Jump:
    case BotActionKind::Attack:
    case BotActionKind::Destroy:
    case BotActionKind::Throw: {
        // A throw is the throw key's (G), which throws whatever is in hand; the right button
        // would build with a block.
        const InputButtonNames button = a.kind == BotActionKind::Jump      ? InputButtonNames::Jump
                                        : a.kind == BotActionKind::Attack  ? InputButtonNames::Button1
                                        : a.kind == BotActionKind::Destroy ? InputButtonNames::Destroy
                                                                           : InputButtonNames::ThrowItem;
        Press(input, button, now);
        _current.reset();
        return false;
    }
    case BotActionKind::Say:
        Say(a.item);
        _current.reset();
        return false;
    case BotActionKind::Inventory:
        LogInventory(p);
        _current.reset();
        return true;
    case BotActionKind::Random:
        break;
    }
    _current.reset();
    return true;
}

void HeadlessBot::Say(const std::string& line) {
    voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(runtime());
    auto* console = world ? dynamic_cast<GameUICanvasController*>(world->ui()) : nullptr;
    if (!console) {
        runtime().log().Info("Bot cannot say anything: there is no console here");
        return;
    }
    // As a player types it and presses Enter: the console decides what the line is.
    console->SubmitConsoleLine(line);
}

void HeadlessBot::LogInventory(NetworkPlayer& p) {
    std::string text;
    for (const voxel::InventoryEntry& e : p.inventory()->items()) {
        if (!e.item) continue;
        if (!text.empty()) text += ", ";
        text += e.item->name + " " + fmt::format("{}", e.quantity);
    }
    runtime().log().Info("Bot inventory: {}", text.empty() ? std::string("empty") : text);
}

bool HeadlessBot::PlayerIsAt(NetworkPlayer& p, const BotAction& a) const {
    for (NetworkPlayer* other : runtime().scenes().FindObjectsOfType<NetworkPlayer>())
        if (other != &p && other->GetScreenName() == a.item) {
            const float d = glm::length(other->transform().position() - p.transform().position());
            return a.until == BotWaitUntil::Within ? d <= a.metres : d > a.metres;
        }
    // Not in the game: nowhere near.
    return a.until == BotWaitUntil::Beyond;
}

void HeadlessBot::Press(voxel::InputController& input, InputButtonNames button, float now) {
    input.SetButton(button, InputButtonPressState::Down, now);
    _held.push_back(button);
    _releaseFrame = true;
}

void HeadlessBot::Look(voxel::InputController& input, NetworkPlayer& p, float yaw, float pitch) {
    voxel::FirstPersonController* fpc = p.body().firstPerson();
    if (!fpc || fpc->mouseSensitivity == 0) {
        runtime().log().Warning("Bot cannot look: the player has no first-person controller");
        return;
    }
    // As mouse motion: the controller turns by delta times its sensitivity, pitch downward.
    input.mouseX = Turn(fpc->yaw(), yaw) / fpc->mouseSensitivity;
    input.mouseY = -(std::clamp(pitch, fpc->minPitch, fpc->maxPitch) - fpc->pitch()) / fpc->mouseSensitivity;
}

void HeadlessBot::Aim(voxel::InputController& input, NetworkPlayer& p, const std::string& name) {
    const NetworkPlayer* target = nullptr;
    for (NetworkPlayer* other : runtime().scenes().FindObjectsOfType<NetworkPlayer>())
        if (other != &p && other->playerName.get() == name && other->isAlive()) target = other;
    if (!target) {
        runtime().log().Info("Bot cannot aim: no player {} in the game", name);
        return;
    }
    Face(input, p, target->transform().position() + glm::vec3(0, CHEST_HEIGHT, 0), name);
}

void HeadlessBot::Face(voxel::InputController& input, NetworkPlayer& p, const glm::vec3& point, const std::string& what) {
    const voxel::FirstPersonController* fpc = p.body().firstPerson();
    const Transform* eyeAt = fpc && fpc->cameraPivot ? fpc->cameraPivot : p.body().camera();
    const glm::vec3 eye = eyeAt ? eyeAt->position() : p.EyePosition();
    const glm::vec3 to = point - eye;
    if (glm::length(to) < 1e-3f) return;
    const glm::vec3 d = glm::normalize(to);
    runtime().log().Info("Bot aims at {}, {:.1f} units away", what, glm::length(to));
    // Yaw 0 faces +z and 90 faces +x; a positive pitch looks down.
    Look(input, p, glm::degrees(std::atan2(d.x, d.z)), -glm::degrees(std::asin(std::clamp(d.y, -1.0f, 1.0f))));
}

// The nearest living creature of that kind (or any), else the nearest dropped item (any, or of
// that name) that this client holds: what it sees.
void HeadlessBot::AimNearest(voxel::InputController& input, NetworkPlayer& p, const std::string& kind) {
    const glm::vec3 from = p.transform().position();
    float best = std::numeric_limits<float>::max();
    glm::vec3 point(0.0f);
    std::string what;
    auto consider = [&](const glm::vec3& at, std::string name) {
        const float d = glm::distance(at, from);
        if (d >= best) return;
        best = d;
        point = at;
        what = std::move(name);
    };
    // Creatures of that kind (or any), at any height: a bird is shot in the air.
    for (NetworkMob* mob : runtime().scenes().FindObjectsOfType<NetworkMob>()) {
        if (!mob->isAlive() || !mob->netId() || (!SameWord(kind, "creature") && !SameWord(kind, mob->screenName))) continue;
        // Its body's hit box, where a shot finds it.
        auto* zone = mob->gameObject().GetComponentInChildren<NetworkDamageTaker>(true);
        consider(zone ? zone->transform().position() : mob->transform().position(),
                 mob->screenName + " (net id " + std::to_string(mob->netId()) + ")");
    }
    // Dropped items (any, or of that name) that lie about as high as the bot stands: one up in a
    // tree is not walked to.
    if (what.empty())
        for (NetworkItem* item : runtime().scenes().FindObjectsOfType<NetworkItem>()) {
            const glm::vec3 at = item->transform().position();
            if (!item->netId() || std::abs(at.y - from.y) > REACHABLE_HEIGHT) continue;
            if (SameWord(kind, "item") || SameWord(kind, item->WireName())) consider(at, item->WireName());
        }
    if (what.empty()) {
        runtime().log().Info("Bot cannot aim: no {} in view", kind);
        return;
    }
    Face(input, p, point, what);
}

// An item by name has no key of its own: it is chosen in the inventory, as the inventory panel does.
void HeadlessBot::Select(NetworkPlayer& p, const BotAction& a) {
    voxel::PlayerInventory& inv = *p.inventory();
    const voxel::ItemDefinition* item = nullptr;
    for (const voxel::InventoryEntry& e : inv.items())
        if (e.item && (e.item->name == a.item || (e.item->voxelType && e.item->voxelType->name == a.item))) item = e.item;
    const int index = item ? inv.IndexOf(item) : -1;
    if (index < 0) {
        runtime().log().Info("Bot cannot select {}: not in the inventory", a.item);
        return;
    }
    inv.SetSelectedItemIndex(index);
}

const voxel::ItemDefinition* HeadlessBot::FirstBlock(NetworkPlayer& p) const {
    for (const voxel::InventoryEntry& e : p.inventory()->items())
        if (IsBlock(e.item) && e.quantity >= 1) return e.item;
    return nullptr;
}

void HeadlessBot::LateUpdate() {
    NetworkPlayer* p = Player();
    if (!Ready(p)) {
        // The next ready frame starts from a fresh snapshot, so what changed while the player was
        // dead or absent is not logged as gains and losses.
        _watching = false;
        return;
    }
    ReportOutcomes(*p);
}

void HeadlessBot::ReportOutcomes(NetworkPlayer& p) {
    Log& log = runtime().log();
    std::map<const voxel::ItemDefinition*, float> now;
    for (const voxel::InventoryEntry& e : p.inventory()->items())
        if (e.item) now[e.item] += e.quantity;
    if (!_watching) {
        _watching = true;
        _score = p.score.get();
        _lifebarTime = LifebarTime(p);
        _inventory = std::move(now);
        return;
    }
    if (const int score = p.score.get(); score != _score) {
        // Scores come from the server: any two of them differ by more than an int may hold.
        const std::int64_t gained = static_cast<std::int64_t>(score) - _score;
        if (gained >= p.GetScoreByKill()) log.Info("Bot killed a target: score {} -> {}", _score, score);
        else if (gained > 0) log.Info("Bot hit a target: score {} -> {}", _score, score);
        else log.Info("Bot score {} -> {}", _score, score);
        _score = score;
    }
    if (LifebarTime(p) != _lifebarTime) {
        _lifebarTime = LifebarTime(p);
        // The life bar's call comes before the target's health does, so only the name is sure.
        ILivingEntity* target = p.hud() ? p.hud()->target() : nullptr;
        log.Info("Bot hit {}", target ? target->GetScreenName() : std::string("a target"));
        // A dead body's life bar may come up again (two hit boxes, a second shot): one kill each.
        if (auto* creature = dynamic_cast<NetworkMob*>(target); creature && creature->netId() != _lastKill) _struck = creature;
    }
    // The life bar comes with the hit; the creature's death follows in its health.
    if (NetworkMob* creature = _struck.Get(); creature && !creature->isAlive()) {
        log.Info("Bot killed {} (net id {})", creature->screenName, creature->netId());
        _lastKill = creature->netId();
        _struck.Reset();
    }
    const double t = runtime().clock().realtimeSinceStartup();
    for (const auto& [item, quantity] : now) {
        const float before = _inventory.count(item) ? _inventory[item] : 0;
        if (quantity > before) log.Info("Bot picked up {} {} ({} now)", quantity - before, NameOf(item), quantity);
    }
    for (const auto& [item, before] : _inventory) {
        const float quantity = now.count(item) ? now[item] : 0;
        if (quantity >= before) continue;
        if (IsBlock(item) && t - _lastPlaceAt < 2) log.Info("Bot placed {} ({} left)", NameOf(item), quantity);
        else log.Info("Bot used {} {} ({} left)", before - quantity, NameOf(item), quantity);
    }
    _inventory = std::move(now);
}

}  // namespace qs::game
