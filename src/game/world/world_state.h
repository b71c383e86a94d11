// The single world object of a game scene, a networked scene object. Its server half keeps the
// registries of players and creatures, names players, announces joins, leaves and kills, keeps
// the top-player board, routes every hit (world_state_damage.cpp) and sets the island's shape.
// Its client half shows the announcements and applies the island shape.
#pragma once

#include "engine/object.h"
#include "game/world/creature_census.h"
#include "net/networked_component.h"
#include "net/replicated_object.h"
#include "voxel/chunk.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace qs {
class GameObject;
class Runtime;
}  // namespace qs
namespace qs::voxel {
class VoxelWorld;
}  // namespace qs::voxel

namespace qs::game {

class ICreature;
class ILivingEntity;
class IPlayer;
class NetworkDamageTaker;
class ServerPrefabSpawner;
class ServerRepeatingSpawner;

class WorldState : public net::NetworkedComponent {
public:
    // The cached world state of the current runtime; found again after the scene changed.
    static WorldState* Instance();
    static WorldState* Instance(Runtime& runtime);
    // Process-wide: this process runs as a dedicated server.
    static bool IsDedicatedServer(Runtime& runtime);
    static void SetDedicatedServer(Runtime& runtime, bool value);

    std::vector<std::uint8_t>* chunkData = nullptr;  // the voxel world's reusable raw chunk buffer
    std::string sb;                                  // builder of the board text
    std::string previousTopPlayers;                  // the board text last sent
    bool dropInventoryOnDeath = false;               // configured on the scene object

    struct MobEntry {
        Handle<Component> owner;
        ICreature* creature = nullptr;
        ICreature* Get() const { return owner ? creature : nullptr; }
    };
    struct PlayerEntry {
        Handle<Component> owner;
        IPlayer* player = nullptr;
        IPlayer* Get() const { return owner ? player : nullptr; }
    };
    std::vector<MobEntry> NetworkMobs;        // server only
    std::vector<PlayerEntry> NetworkPlayers;  // server only; the board's order after a rebuild
    // The creature spawners of the scene (configured on the scene object), whose settings the
    // server loads at its start, and the caps on the creatures they keep alive.
    std::vector<Handle<ServerPrefabSpawner>> MobSpawners;
    std::vector<Handle<ServerRepeatingSpawner>> MobRepeatedSpawners;
    CreatureLimits creatureLimits;
    CreatureCensus creatures;  // every living creature a spawner made (server)

    float _islandRadiusParam = 50;
    float _islandSlopeFactor = 0.1f;
    bool keepIslandShape = false;  // set by a continued save: the island keeps the shape it was saved with
    voxel::VoxelWorld* _env = nullptr;

    // Registries (server).
    void RegisterPlayer(IPlayer& player);
    void UnregisterPlayer(IPlayer& player);
    void RegisterMob(ICreature& creature);
    void UnregisterMob(ICreature& creature);
    bool DropInventoryOnDeath() const { return dropInventoryOnDeath; }
    // Living players in registry order.
    std::vector<IPlayer*> Players() const;

    // Damage routing (server).
    void CharacterGetDamage(NetworkDamageTaker* damageTaker, ILivingEntity* attacker, int damageAmount);
    void MobDamagesPlayer(NetworkDamageTaker* damageTaker, ILivingEntity* attacker, int damageAmount);
    void AreaDamage(const glm::vec3& center, float distance, float damage, ILivingEntity* attacker);
    void NotifyShoot(const glm::vec3& soundSourcePosition, ILivingEntity* shooter);
    IPlayer* GetNearestPlayer(const glm::vec3& position) const;

    // Island (both sides).
    void SetIslandSize();
    void PlacePlayerOnStartPosition(Transform& player);
    // A new player's start (server): `start` itself when nobody stands near it, else the first
    // free spot on rings around it, so that joiners never stand inside or on top of each other.
    glm::vec3 FreeStartPosition(const glm::vec3& start) const;
    // The same spot on the ground of its column (on the water where the sea covers it), so a
    // new player neither falls from the template's height nor starts inside a mountain; the
    // spot itself while the world has no terrain yet.
    glm::vec3 OnGround(const glm::vec3& spot);
    static constexpr float GROUND_CLEARANCE = 0.05f;  // metres between the feet and the ground at the start
    static constexpr float START_SPACING = 1.5f;    // units between neighbouring start spots
    static constexpr float START_CLEARANCE = 1.0f;  // units; a spot with anyone nearer is taken (wider than a body)
    // The radius and slope the preference "IslandSize" asks for; false leaves them as they are.
    static bool IslandShapeFor(float islandSize, float& radius, float& slope);

    // Board (server).
    void RebuildTopPlayers();

    // Chunk synchronisation (world_state_chunks.cpp), the one way terrain reaches clients: every
    // edit is the server's, and each chunk travels as its difference from the generated terrain
    // (FORMAT.md). Live: every chunk of the server changed in a frame goes to all clients after
    // that frame. Late join: a client asks once it has grown its world and has its player; the
    // modified chunks go to it column by column, at most `changedChunksPerFrame` (and
    // `changedChunksBudget`) a frame so that one join never stalls the server. Asked again, the
    // server sends what changed since it last answered that client.
    void OnChunkChangedMethod(voxel::Chunk& chunk);
    std::vector<voxel::Chunk*> changedChunks;  // scratch list of the modified chunks
    int changedChunksPerFrame = 128;           // late-join answers sent per server frame
    double changedChunksBudget = 0.002;        // seconds of a server frame spent writing them
    void Update() override;
    void LateUpdate() override;

    void Awake() override;
    void OnStartServer() override;
    void OnStartClient() override;
    void OnStopServer() override;
    void OnDestroy() override;

    // Network surface.
    const net::RemoteCallTable* RemoteCalls() const override;
    void CmdRequestChangedChunks(const net::CallContext& context, net::ReplicatedObject* requester);
    void RpcSetChunkData(glm::vec3 chunkPosition, std::vector<std::uint8_t> chunkData, std::int32_t length);
    void TargetUpdateChangedChunks(glm::vec3 chunkPosition, std::vector<std::uint8_t> chunkData, std::int32_t length);
    void SendMessageToAllPlayers(std::string text);
    void SendPlayerInfoMessageToAllPlayers(std::string text, std::uint8_t textType);

private:
    void CheckPlayerName(IPlayer& player);
    void AnnounceKill(ILivingEntity* victim, ILivingEntity* attacker);
    void PruneRegistries();
    voxel::VoxelWorld* Env();

    // Chunk synchronisation.
    struct ChunkAnswer {
        std::uint32_t connection;             // the requester's connection id
        std::vector<voxel::ChunkCoord> left;  // still to send, in order
        std::size_t next = 0;
    };
    struct Answered {
        std::uint32_t connection;
        std::uint64_t upTo;  // the world's change count when it was last answered
    };
    bool SendChunk(const voxel::Chunk& chunk, net::NetworkConnection* target);
    void ContinueChunkAnswers();
    void RequestChangedChunksWhenReady();
    void ApplyChunk(const char* call, glm::vec3 chunkPosition, const std::vector<std::uint8_t>& block, std::int32_t length);
    std::vector<ChunkAnswer> _chunkAnswers;
    std::vector<voxel::ChunkCoord> _pendingChunks;  // changed this frame, in order of change
    std::unordered_set<voxel::ChunkCoord, voxel::ChunkCoordHash> _pendingChunkSet;
    std::vector<Answered> _answeredConnections;
    bool _askedForChangedChunks = false;  // client: its late-join request is out
    std::uint64_t _chunkChangedSub = 0;
    bool _subscribedChunkChanged = false;
};

}  // namespace qs::game
