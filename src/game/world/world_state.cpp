#include "game/world/world_state.h"

#include "engine/game_object.h"
#include "engine/preferences.h"
#include "engine/render/camera.h"
#include "engine/runtime.h"
#include "game/frontend/dedicated_server_message.h"
#include "game/world/living_entity.h"
#include "game/world/peer_text.h"
#include "game/world/server_prefab_spawner.h"
#include "game/world/server_repeating_spawner.h"
#include "game/world/terrain_keyword.h"
#include "game/world/world_choice_message.h"
#include "game/world/world_persistence.h"
#include "net/network_server.h"
#include "net/server_guard.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/voxel_world.h"
#include "voxel/voxel_world_object.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>

namespace qs::game {
namespace {

struct WorldStateStatics {
    Handle<WorldState> instance;
    bool isDedicatedServer = false;
};

constexpr float MESSAGE_SECONDS = 4;
constexpr std::size_t MAX_PLAYER_NAME_LENGTH = 64;  // bytes of a shown name

std::string Yellow(const std::string& text) {
    return "<color=yellow>" + text + "</color>";
}

}  // namespace

WorldState* WorldState::Instance() {
    Runtime* r = Runtime::Current();
    return r ? Instance(*r) : nullptr;
}

WorldState* WorldState::Instance(Runtime& runtime) {
    auto& statics = runtime.Static<WorldStateStatics>();
    // The handle alone is not enough: an instance already marked destroyed is searched for again,
    // and the result is null when the search finds none.
    if (WorldState* cached = statics.instance.Get(); cached && !cached->isDestroyed()) return cached;
    statics.instance = runtime.scenes().FindObjectOfType<WorldState>();
    return statics.instance.Get();
}

bool WorldState::IsDedicatedServer(Runtime& runtime) {
    return runtime.Static<WorldStateStatics>().isDedicatedServer;
}
// Set this before the server starts: OnStartServer reads it to set up the world and camera, and
// RegisterPlayer reads it for each joiner.
void WorldState::SetDedicatedServer(Runtime& runtime, bool value) {
    runtime.Static<WorldStateStatics>().isDedicatedServer = value;
}

voxel::VoxelWorld* WorldState::Env() {
    if (!_env) _env = voxel::VoxelWorld::Instance(runtime());
    return _env;
}

void WorldState::Awake() {
    // A client that joined another process's server grows the island that server told it.
    if (const WorldChoiceMessage* choice = JoinedWorldChoice::ForPureClient(runtime())) {
        // Both values arrive over the network and are taken together or not at all. Radius 100
        // with slope 0.075 passes, while a NaN, a negative number or a radius of 100001 keeps the
        // default pair.
        const bool sane = std::isfinite(choice->islandRadius) && std::isfinite(choice->islandSlope) &&
                          choice->islandRadius >= 0 && choice->islandRadius <= 100000 && choice->islandSlope >= 0 &&
                          choice->islandSlope <= 100;
        if (!sane) {
            runtime().log().Warning("The server's island shape {} / {} is not usable; the default shape is kept",
                                    choice->islandRadius, choice->islandSlope);
            return;
        }
        _islandRadiusParam = choice->islandRadius;
        _islandSlopeFactor = choice->islandSlope;
        _env = voxel::VoxelWorld::Instance(runtime());
        SetIslandSize();
    }
}

void WorldState::OnDestroy() {
    if (_subscribedChunkChanged)
        if (voxel::VoxelWorld* env = voxel::VoxelWorld::Instance(runtime())) env->chunkChanged.Unsubscribe(_chunkChangedSub);
    _subscribedChunkChanged = false;
}

// --- registries

void WorldState::PruneRegistries() {
    std::erase_if(NetworkPlayers, [](const PlayerEntry& p) { return !p.Get(); });
    std::erase_if(NetworkMobs, [](const MobEntry& m) { return !m.Get(); });
}

std::vector<IPlayer*> WorldState::Players() const {
    std::vector<IPlayer*> out;
    out.reserve(NetworkPlayers.size());
    for (const auto& h : NetworkPlayers)
        if (IPlayer* p = h.Get()) out.push_back(p);
    return out;
}

void WorldState::CheckPlayerName(IPlayer& player) {
    // Names are shown to every player and logged, so one chosen by a client is made plain first.
    const std::string chosen = player.GetScreenName();
    // A name that still has text after cleaning is kept, and written back only if cleaning changed
    // it. One that comes out empty, such as a name made of markup alone, falls through to a
    // generated name.
    if (std::string plain = PlainPeerText(chosen, MAX_PLAYER_NAME_LENGTH); !plain.empty()) {
        if (plain != chosen) player.SetScreenName(plain);
        return;
    }
    auto taken = [&](const std::string& name) {
        for (IPlayer* p : Players())
            if (p->GetScreenName() == name) return true;
        return false;
    };
    // RegisterPlayer calls this before adding the joiner, hence the + 1. The count alone can hit a
    // used name: if Player1 of two has left, the first try is Player2, which is taken, so the
    // joiner becomes Player3.
    std::size_t n = Players().size() + 1;
    std::string candidate = "Player" + std::to_string(n);
    while (taken(candidate)) candidate = "Player" + std::to_string(++n);
    player.SetScreenName(candidate);
}

void WorldState::RegisterPlayer(IPlayer& player) {
    QS_SERVER_ONLY(runtime());
    // The registry tracks lifetime through a component handle, which the bare interface cannot
    // offer, so an implementer that is not a component is turned away.
    auto* owner = dynamic_cast<Component*>(&player);
    if (!owner) {
        runtime().log().Error("WorldState RegisterPlayer refused: the player is not a component");
        return;
    }
    PruneRegistries();
    // The name must be settled before the lines below log it and send it to everyone.
    CheckPlayerName(player);
    runtime().log().Info("{} joined", player.GetScreenName());
    SendRpc(&WorldState::SendPlayerInfoMessageToAllPlayers, player.GetScreenName(),
            static_cast<std::uint8_t>(voxel::TextType::PlayerJoined));
    NetworkPlayers.push_back({owner, &player});
    if (IsDedicatedServer(runtime()))
        // A dedicated server has no local player of its own: keep the terrain generated around
        // every remote player instead.
        if (auto* behaviour = owner->gameObject().GetComponentInChildren<voxel::VoxelWorldObject>(true)) {
            behaviour->chunkExtents = {2, 1, 2};
            behaviour->SetEnabled(true);
        }
}

void WorldState::UnregisterPlayer(IPlayer& player) {
    std::erase_if(NetworkPlayers, [&](const PlayerEntry& p) { return !p.Get() || p.player == &player; });
    runtime().log().Info("{} left", player.GetScreenName());
    // A server shutting down stops its players after it stopped listening: nobody to tell.
    if (!net::NetworkServer::For(runtime()).active()) return;
    SendRpc(&WorldState::SendPlayerInfoMessageToAllPlayers, player.GetScreenName(),
            static_cast<std::uint8_t>(voxel::TextType::PlayerLeft));
    // The board loses the player who left, as it changes when one scores.
    RebuildTopPlayers();
}

void WorldState::RegisterMob(ICreature& creature) {
    QS_SERVER_ONLY(runtime());
    auto* owner = dynamic_cast<Component*>(&creature);
    if (!owner) {
        runtime().log().Error("WorldState RegisterMob refused: the creature is not a component");
        return;
    }
    runtime().log().Info("WorldState RegisterMob " + creature.GetScreenName() + " ");
    NetworkMobs.push_back({owner, &creature});
}

void WorldState::UnregisterMob(ICreature& creature) {
    std::erase_if(NetworkMobs, [&](const MobEntry& m) { return !m.Get() || m.creature == &creature; });
}

// --- board

void WorldState::RebuildTopPlayers() {
    QS_SERVER_ONLY(runtime());
    PruneRegistries();
    sb.clear();
    const std::size_t n = NetworkPlayers.size();
    // A board of one is no board: the last one shown goes (a player left), and none is shown
    // until there are two again.
    if (n < 2) {
        if (previousTopPlayers.empty()) return;
        previousTopPlayers.clear();
        for (IPlayer* p : Players()) p->NotifyTopPlayersChange(previousTopPlayers);
        return;
    }
    sb += "<color=green>Top Players</color>\n";
    // Highest score first. Equal scores keep the order they had: an unstable sort could shuffle
    // them on every hit, and each shuffle would send every player the whole board again.
    std::stable_sort(NetworkPlayers.begin(), NetworkPlayers.end(),
              [](const PlayerEntry& a, const PlayerEntry& b) { return b.player->GetScore() < a.player->GetScore(); });
    for (const auto& h : NetworkPlayers) {
        const IPlayer& p = *h.player;
        const bool dead = !p.isAlive();
        if (dead) sb += "<color=red>";
        sb += p.GetScreenName();
        sb += ": ";
        sb += std::to_string(p.GetScore());
        if (dead) sb += "</color>";
        sb += '\n';
    }
    if (sb == previousTopPlayers) return;
    previousTopPlayers = sb;
    for (IPlayer* p : Players()) p->NotifyTopPlayersChange(previousTopPlayers);
}

void WorldState::AnnounceKill(ILivingEntity* victim, ILivingEntity* attacker) {
    // The cast is null for a creature and also for a null victim, so only the deaths of players
    // are announced.
    if (!dynamic_cast<IPlayer*>(victim)) return;
    std::string text = victim->GetScreenName() + " was killed";
    if (attacker) text += " by " + attacker->GetScreenName();
    SendRpc(&WorldState::SendMessageToAllPlayers, text);
}

// --- start-up

bool WorldState::IslandShapeFor(float islandSize, float& radius, float& slope) {
    // Exact comparison works because 0, 1 and 2 are exact floats. Any other size, 1.5 for
    // instance, returns false and leaves radius and slope as the caller had them.
    if (islandSize == 0) {
        radius = 0;
        slope = 0.15f;
    } else if (islandSize == 1) {
        radius = 50;
        slope = 0.1f;
    } else if (islandSize == 2) {
        radius = 100;
        slope = 0.075f;
    } else {
        return false;
    }
    return true;
}

void WorldState::OnStartServer() {
    Runtime& r = runtime();
    for (const auto& spawner : MobSpawners)
        if (spawner) spawner->LoadSettingsSpawnProbability();
    for (const auto& spawner : MobRepeatedSpawners)
        if (spawner) spawner->LoadSettingsSpawnProbability();
    voxel::VoxelWorld* env = Env();
    if (IsDedicatedServer(r)) {
        if (env) {
            // Far unmodified chunks go, so memory follows where the players are rather than
            // everywhere they have been; modified ones stay.
            env->settings.serverMode = true;
            env->settings.unloadFarChunks = true;
        }
        if (Camera* cam = Camera::Main(r)) {
            cam->clearFlags = CameraClearFlags::SolidColor;
            cam->farClipPlane = 1;
            cam->backgroundColor = Color{0, 0, 0, 1};
        }
        if (!GetComponent<DedicatedServerMessage>()) gameObject().AddComponent<DedicatedServerMessage>();
    }
    if (env) {
        chunkData = &env->rawBuffer();
        env->StartDetailGeneration();
        if (!_subscribedChunkChanged) {
            _subscribedChunkChanged = true;
            _chunkChangedSub = env->chunkChanged.Subscribe([this](voxel::Chunk& chunk) { OnChunkChangedMethod(chunk); });
        }
    } else {
        r.log().Warning("WorldState started on the server without a voxel world");
    }
    if (!keepIslandShape)
        IslandShapeFor(r.prefs().GetFloat(TerrainKeyword::ISLAND_SIZE, 0), _islandRadiusParam, _islandSlopeFactor);
    SetIslandSize();
}

void WorldState::OnStopServer() {
    // The last save of a stopping server, while its world is still whole.
    if (auto* persistence = GetComponent<WorldPersistence>()) persistence->SaveBeforeStop();
}

void WorldState::OnStartClient() {
    // The late-join request waits for the grown world and the local player (world_state_chunks.cpp).
    SetIslandSize();
}

// --- island

void WorldState::SetIslandSize() {
    voxel::VoxelWorld* env = Env();
    if (!env) return;
    // Works on a copy: the running world keeps its definition until SetWorld replaces it, so the
    // early returns below leave it untouched.
    voxel::WorldDefinition world = env->world();
    for (const voxel::TerrainStep& step : world.terrain) {
        if (step.operation != voxel::TerrainOperation::Island) continue;
        // Unchanged parameters keep the running generator (and what it already made).
        if (step.Param(0) == static_cast<double>(_islandRadiusParam) &&
            step.Param(1) == static_cast<double>(_islandSlopeFactor))
            return;
        break;
    }
    if (!world.SetIslandParameters(_islandRadiusParam, _islandSlopeFactor)) return;
    env->SetWorld(world);
}

void WorldState::PlacePlayerOnStartPosition(Transform& player) {
    const glm::vec3 p = player.position();
    // Standing on the island's axis there is no direction to face.
    if (p.x == 0 && p.z == 0) return;
    // The target lies on the axis at the player's own height, so the player turns toward the
    // island's centre without tilting up or down.
    player.LookAt({0, p.y, 0}, {0, 1, 0});
}

glm::vec3 WorldState::OnGround(const glm::vec3& spot) {
    voxel::VoxelWorld* world = Env();
    if (!world || !world->isInitialized()) return spot;
    const glm::dvec3 at = glm::dvec3(spot) - glm::dvec3(world->pivotOffset.x, 0, world->pivotOffset.z);
    return {spot.x, static_cast<float>(world->GetTerrainHeight(at, true)) + GROUND_CLEARANCE, spot.z};
}

glm::vec3 WorldState::FreeStartPosition(const glm::vec3& start) const {
    std::vector<glm::vec2> taken;
    for (IPlayer* p : Players()) {
        const glm::vec3 at = p->GetTransform().position();
        taken.emplace_back(at.x, at.z);
    }
    // Only the ground plan counts: a player who fell from the start spot still stands on it.
    auto isFree = [&](const glm::vec2& spot) {
        return std::none_of(taken.begin(), taken.end(),
                            [&](const glm::vec2& t) { return glm::distance(t, spot) < START_CLEARANCE; });
    };
    const glm::vec2 centre(start.x, start.z);
    // The requested start is preferred and returned unchanged; rings are tried only when a player
    // stands closer to it than START_CLEARANCE.
    if (isFree(centre)) return start;
    // Ring k holds 6k spots, START_SPACING apart along it and between rings; more rings than
    // players can ever fill them, so a free spot is always found.
    for (int ring = 1;; ++ring) {
        // Six spots on ring 1 are 60 degrees apart, twelve on ring 2 are 30 degrees apart. As the
        // radius grows with the count, neighbours stay about START_SPACING apart.
        const int spots = 6 * ring;
        for (int i = 0; i < spots; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(spots);
            const glm::vec2 spot = centre + START_SPACING * static_cast<float>(ring) * glm::vec2(std::cos(angle), std::sin(angle));
            // The second component of the flat spot is world z; the height comes from the start.
            if (isFree(spot)) return {spot.x, start.y, spot.y};
        }
    }
}

// --- network surface

const net::RemoteCallTable* WorldState::RemoteCalls() const {
    // Built once and shared by all instances, on top of the base class's table. Argument bounds
    // are declared here: chunk positions must be finite, lengths run from 1 to RAW_CHUNK_MAX_SIZE,
    // and a text type may not exceed PlayerLeft, so a type added after it needs that bound raised.
    // Chunk requests need no ownership, because the clients asking do not own this object.
    static const net::RemoteCallTable table =
        net::RemoteCallTable::For<WorldState>(NetworkedComponent::RemoteCalls())
            .Command("CmdRequestChangedChunks", &WorldState::CmdRequestChangedChunks, {.requiresOwnership = false})
            .ClientRpc("RpcSetChunkData", &WorldState::RpcSetChunkData, {.excludeOwner = true}, net::Arg("chunkPos", net::Finite()),
                       net::Arg("chunkData", net::MaxLength(voxel::RAW_CHUNK_MAX_SIZE)),
                       net::Arg("incLength", net::InRange<std::int32_t>(1, static_cast<std::int32_t>(voxel::RAW_CHUNK_MAX_SIZE))))
            .TargetRpc("TargetUpdateChangedChunks", &WorldState::TargetUpdateChangedChunks, net::Arg("chunkPos", net::Finite()),
                       net::Arg("chunkData", net::MaxLength(voxel::RAW_CHUNK_MAX_SIZE)),
                       net::Arg("incLength", net::InRange<std::int32_t>(1, static_cast<std::int32_t>(voxel::RAW_CHUNK_MAX_SIZE))))
            .ClientRpc("SendMessageToAllPlayers", &WorldState::SendMessageToAllPlayers)
            .ClientRpc("SendPlayerInfoMessageToAllPlayers", &WorldState::SendPlayerInfoMessageToAllPlayers, net::Arg("text"),
                       net::Arg("textType", net::AtMost(static_cast<std::uint8_t>(voxel::TextType::PlayerLeft))));
    return &table;
}

void WorldState::SendMessageToAllPlayers(std::string text) {
    if (voxel::VoxelWorld* env = Env()) env->ShowMessage(Yellow(text), MESSAGE_SECONDS, false, false);
}

void WorldState::SendPlayerInfoMessageToAllPlayers(std::string text, std::uint8_t textType) {
    if (voxel::VoxelWorld* env = Env())
        env->ShowPlayerMessage(Yellow(text), static_cast<voxel::TextType>(textType), MESSAGE_SECONDS, false);
}

}  // namespace qs::game
