#include "game/operations/server_figures.h"

#include "engine/component.h"
#include "engine/frame_times.h"
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/world/living_entity.h"
#include "game/world/world_state.h"
#include "net/network_server.h"
#include "net/replicated_object.h"
#include "voxel/voxel_world.h"

#include <cmath>
#include <cstdio>

namespace qs::game {

ServerFigures CollectServerFigures(Runtime& r) {
    ServerFigures f;
    net::NetworkServer& server = net::NetworkServer::For(r);
    f.serving = server.active();
    f.uptime = r.clock().realtimeSinceStartup();
    f.maxPlayers = server.connectionLimits.maxPlayers;
    if (WorldState* world = WorldState::Instance(r)) {
        for (IPlayer* p : world->Players()) {
            PlayerFigures pf;
            pf.name = p->GetScreenName();
            pf.alive = p->isAlive();
            pf.score = p->GetScore();
            pf.healthPercent = static_cast<int>(std::lround(p->GetHealthPercentage() * 100));
            if (auto* c = dynamic_cast<Component*>(p))
                if (auto* o = c->gameObject().GetComponentInParent<net::ReplicatedObject>(); o && o->hasOwner())
                    if (net::NetworkConnection* conn = server.FindConnection(o->ownerId()); conn && !conn->sharesServerRuntime()) {
                        pf.connection = conn->id();
                        pf.address = conn->address();
                    }
            f.players.push_back(std::move(pf));
        }
        for (const auto& m : world->NetworkMobs)
            if (m.Get()) ++f.creatures;
    }
    f.objects = server.spawnedCount();
    if (voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(r)) {
        f.chunksLoaded = world->chunks().size();
        std::vector<voxel::Chunk*> modified;
        world->GetChunks(voxel::ChunkFilter::Modified, modified);
        f.chunksModified = modified.size();
    }
    const FrameTimes& times = FrameTimes::Of(r);
    f.frameMedian = times.RecentQuantile(0.5);
    f.frameP90 = times.RecentQuantile(0.9);
    f.frameP99 = times.RecentQuantile(0.99);
    f.frameLongest = times.longest();
    f.frames = times.count();
    f.frameSecondsTotal = times.sum();
    f.bytesIn = server.counters.bytesReceived;
    f.bytesOut = server.bytesSent();
    server.ForEachConnection([&](net::NetworkConnection& c) {
        if (c.sharesServerRuntime()) return;
        ++f.connections;
        if (!c.isAuthenticated()) ++f.unauthenticated;
    });
    f.refused = server.counters;
    if (WorldPersistence* kept = WorldPersistence::Instance(r); kept && kept->keepsWorld()) {
        f.keepsWorld = true;
        f.worldName = kept->saveName();
        f.saves = kept->figures();
    }
    return f;
}

std::string ReadableBytes(std::uint64_t bytes) {
    char text[32];
    const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    double v = static_cast<double>(bytes);
    int u = 0;
    while (v >= 1024 && u < 4) v /= 1024, ++u;
    if (u == 0) std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    else std::snprintf(text, sizeof text, "%.1f %s", v, units[u]);
    return text;
}

}  // namespace qs::game
