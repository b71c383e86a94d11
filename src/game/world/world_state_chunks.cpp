// Chunk synchronisation of the world state: the server sends every chunk it changes to all
// clients, and the modified chunks to a client that has grown its own terrain and asks. A chunk
// travels as its position, its raw data (its difference from the generated terrain, or the whole
// chunk when that is smaller) and that data's length (FORMAT.md beside this file).
#include "engine/runtime.h"
#include "game/world/world_state.h"
#include "net/network_client.h"
#include "net/network_connection.h"
#include "net/network_server.h"
#include "net/server_guard.h"
#include "voxel/voxel_world.h"

#include <algorithm>
#include <chrono>
#include <tuple>

namespace qs::game {
namespace {

glm::vec3 WirePosition(const voxel::Chunk& chunk, const voxel::VoxelWorld& env) {
    const glm::dvec3 p = chunk.position();
    return {static_cast<float>(p.x + env.pivotOffset.x), static_cast<float>(p.y),
            static_cast<float>(p.z + env.pivotOffset.z)};
}

}  // namespace

bool WorldState::SendChunk(const voxel::Chunk& chunk, net::NetworkConnection* target) {
    voxel::VoxelWorld* env = Env();
    if (!env || !chunkData) return false;
    const std::size_t length = env->GetChunkChanges(chunk, *chunkData);
    if (length == 0) {
        const voxel::ChunkCoord c = chunk.coord();
        runtime().log().Error("Chunk ({}, {}, {}) could not be written as raw data; it is not sent", c.x, c.y, c.z);
        return false;
    }
    // Only the chunk's own bytes travel, not the rest of the shared buffer: a receiver that reads
    // the first `incLength` bytes finds the same content either way.
    std::vector<std::uint8_t> block(chunkData->begin(), chunkData->begin() + static_cast<std::ptrdiff_t>(length));
    const auto incLength = static_cast<std::int32_t>(length);
    if (target)
        SendTarget(*target, &WorldState::TargetUpdateChangedChunks, WirePosition(chunk, *env), std::move(block), incLength);
    else
        SendRpc(&WorldState::RpcSetChunkData, WirePosition(chunk, *env), std::move(block), incLength);
    return true;
}

void WorldState::OnChunkChangedMethod(voxel::Chunk& chunk) {
    QS_SERVER_ONLY(runtime());
    // Sent after the frame, once however often the chunk changed in it: a structure built or
    // blown up in one frame costs one transfer per chunk, not one per block.
    if (_pendingChunkSet.insert(chunk.coord()).second) _pendingChunks.push_back(chunk.coord());
}

void WorldState::LateUpdate() {
    if (_pendingChunks.empty()) return;
    voxel::VoxelWorld* env = isServer() ? Env() : nullptr;  // a stopped server has nobody to tell
    for (const voxel::ChunkCoord& c : _pendingChunks)
        if (const voxel::Chunk* chunk = env ? env->GetChunk(c) : nullptr) SendChunk(*chunk, nullptr);
    _pendingChunks.clear();
    _pendingChunkSet.clear();
}

void WorldState::CmdRequestChangedChunks(const net::CallContext& context, net::ReplicatedObject* requester) {
    Log& log = runtime().log();
    if (!requester || !requester->connectionToClient()) {
        log.Info("CmdRequestChangedChunks ignored: the requester is not a connected player");
        return;
    }
    // The answer can be large: it goes to the one who asked, never to a connection named by
    // another client.
    if (requester->connectionToClient() != &context.from) {
        log.Warning("CmdRequestChangedChunks from connection {} dropped: the requester belongs to connection {}",
                    context.from.id(), requester->connectionToClient()->id());
        return;
    }
    const std::uint32_t id = context.from.id();
    if (std::any_of(_chunkAnswers.begin(), _chunkAnswers.end(), [&](const ChunkAnswer& a) { return a.connection == id; })) {
        log.Warning("CmdRequestChangedChunks from connection {} dropped: its changed chunks are still being sent", id);
        return;
    }
    voxel::VoxelWorld* env = Env();
    if (!env) return;
    // Asked again, a client is sent only what changed since its last answer; everything after
    // that answer has reached it live.
    auto it = std::find_if(_answeredConnections.begin(), _answeredConnections.end(),
                           [&](const Answered& a) { return a.connection == id; });
    const bool again = it != _answeredConnections.end();
    if (!again) it = _answeredConnections.insert(_answeredConnections.end(), Answered{id, 0});
    const std::uint64_t since = it->upTo;
    it->upTo = env->changeCount();
    env->GetChunks(voxel::ChunkFilter::Modified, changedChunks);
    ChunkAnswer answer{id, {}, 0};
    for (const voxel::Chunk* chunk : changedChunks)
        if (chunk->changeSerial > since) answer.left.push_back(chunk->coord());
    if (answer.left.empty()) return;
    // Column by column: a receiver grows the chunks it has not grown, and the chunks of one column
    // share most of that work.
    std::stable_sort(answer.left.begin(), answer.left.end(), [](const voxel::ChunkCoord& a, const voxel::ChunkCoord& b) {
        return std::tie(a.x, a.z, a.y) < std::tie(b.x, b.z, b.y);
    });
    if (again) log.Info("Sending {} chunks changed since its last request to connection {}", answer.left.size(), id);
    else log.Info("Sending {} changed chunks to connection {}", answer.left.size(), id);
    _chunkAnswers.push_back(std::move(answer));
    ContinueChunkAnswers();
}

void WorldState::Update() {
    if (!_chunkAnswers.empty()) ContinueChunkAnswers();
    if (!_askedForChangedChunks) RequestChangedChunksWhenReady();
}

void WorldState::RequestChangedChunksWhenReady() {
    // A host's own client shares the server's world: there is nothing to ask for.
    if (!isClient() || isServer()) return;
    voxel::VoxelWorld* env = Env();
    // The voxel world may be grown before the player exists; the server answers only the
    // connection's own player, so both must be there.
    net::ReplicatedObject* requester = net::NetworkClient::For(runtime()).localPlayer();
    if (!env || !env->isInitialized() || !requester) return;
    _askedForChangedChunks = true;
    SendCommand(&WorldState::CmdRequestChangedChunks, requester);
}

void WorldState::ContinueChunkAnswers() {
    using Clock = std::chrono::steady_clock;
    voxel::VoxelWorld* env = Env();
    net::NetworkServer& server = net::NetworkServer::For(runtime());
    const int most = std::max(1, changedChunksPerFrame);
    int sent = 0;
    const auto start = Clock::now();
    // At least one chunk a frame, however slow the frame, so every answer ends.
    auto mayGoOn = [&] {
        return sent == 0 ||
               (sent < most && std::chrono::duration<double>(Clock::now() - start).count() < changedChunksBudget);
    };
    for (ChunkAnswer& answer : _chunkAnswers) {
        net::NetworkConnection* to = server.active() ? server.FindConnection(answer.connection) : nullptr;
        if (!to || !env) {
            answer.next = answer.left.size();  // the client left: nobody to answer
            continue;
        }
        for (; answer.next < answer.left.size() && mayGoOn(); ++answer.next)
            // Written when sent, so a chunk changed since the request goes with its latest content.
            if (const voxel::Chunk* chunk = env->GetChunk(answer.left[answer.next]); chunk && chunk->modified) {
                SendChunk(*chunk, to);
                ++sent;
            }
    }
    std::erase_if(_chunkAnswers, [](const ChunkAnswer& a) { return a.next >= a.left.size(); });
}

void WorldState::RpcSetChunkData(glm::vec3 chunkPosition, std::vector<std::uint8_t> block, std::int32_t length) {
    // The host's own client shares the server's world, which holds the change already.
    if (isServer()) return;
    ApplyChunk("RpcSetChunkData", chunkPosition, block, length);
}

void WorldState::TargetUpdateChangedChunks(glm::vec3 chunkPosition, std::vector<std::uint8_t> block, std::int32_t length) {
    ApplyChunk("TargetUpdateChangedChunks", chunkPosition, block, length);
}

void WorldState::ApplyChunk(const char* call, glm::vec3 chunkPosition, const std::vector<std::uint8_t>& block,
                            std::int32_t length) {
    Log& log = runtime().log();
    if (static_cast<std::size_t>(length) > block.size()) {
        log.Warning("{} dropped: incLength {} is larger than its {}-byte block", call, length, block.size());
        return;
    }
    voxel::VoxelWorld* env = Env();
    if (!env) return;
    const glm::dvec3 at(static_cast<double>(chunkPosition.x) - env->pivotOffset.x, chunkPosition.y,
                        static_cast<double>(chunkPosition.z) - env->pivotOffset.z);
    const voxel::ChunkCoord c = voxel::ChunkCoord::OfPosition(at);
    if (c.y < env->world().minChunkY || c.y > env->world().maxChunkY) {
        log.Warning("{} dropped: chunk ({}, {}, {}) lies outside the world's height", call, c.x, c.y, c.z);
        return;
    }
    // The voxel world checks the data in full, grows the chunk when it has not, and leaves it as
    // it was when the data is refused; it redraws what the change reaches.
    env->SetChunkRawData(c, block.data(), static_cast<std::size_t>(length));
}

}  // namespace qs::game
