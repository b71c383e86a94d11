// Server frame cost of a dedicated server with 32 players who fight and build, over the
// in-memory network (one runtime per client), standing on the start spots around the island's
// start: a third of them shoot the pistol at a neighbour,
// a third shoot arrows at one, and a third place a block in front of them and break it again,
// each player once every 0.6 seconds, staggered, through the same commands a client sends. Only
// the server's frame is timed; the counters give its median and 99th percentile, the commands
// sent per second and the bytes the server sends per client per second of game time.
#include "engine/game_object.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "game/hosting/custom_network_manager.h"
#include "game/player/network_player.h"
#include "game/scenes/game_content.h"
#include "game/startup/scene_keyword.h"
#include "game/world/world_state.h"
#include "net/memory_transport.h"
#include "net/network_client.h"
#include "net/network_discovery.h"
#include "net/network_server.h"
#include "net/replicated_object.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace qs;
constexpr double FRAME = 1.0 / 60.0;
constexpr int ACTION_FRAMES = 36;  // each player acts once in this many frames
constexpr float EYE = 1.6f;        // above the feet
constexpr float CHEST = 1.2f;

std::unique_ptr<Runtime> MakePeer(const std::string& name, const std::shared_ptr<net::MemoryNetwork>& network) {
    RuntimeOptions o;
    o.name = name;
    o.consoleLog = false;
    auto r = std::make_unique<Runtime>(o);
    game::GameContentSettings settings;
    settings.workerThreads = 1;
    settings.visibleChunkDistance = 1;
    settings.initialChunkDistance = 0;
    game::RegisterGameContent(*r, settings);
    r->prefs().SetInt("IdLastGame", 0);
    r->prefs().SetInt("SeedLastGame", 42);
    r->scenes().RegisterScene(game::SceneKeyword::LOBBY, [](Scene&) {});
    r->scenes().LoadScene(game::SceneKeyword::LOBBY);
    r->Step(FRAME);
    auto* m = game::CustomNetworkManager::Create(*r, game::GameTemplates::NETWORK_MANAGER);
    m->transport = network;
    m->networkPort = 0;
    if (auto* d = m->GetComponent<net::NetworkDiscovery>()) {
        d->settings.port = 0;
        d->settings.broadcastAddress = "127.255.255.255";
    }
    return r;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

enum class Role { Pistol, Bow, Builder };

void BM_ServerFrame32PlayersFighting(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    auto network = net::MemoryNetwork::Create();
    auto server = MakePeer("server", network);
    game::WorldState::SetDedicatedServer(*server, true);
    net::ConnectionLimits& limits = net::NetworkServer::For(*server).connectionLimits;
    limits.maxPlayers = limits.maxPending = limits.maxPendingPerAddress = players;
    net::NetworkManager::Of(*server)->StartServer();
    server->Step(FRAME);
    std::vector<std::unique_ptr<Runtime>> clients;
    auto stepAll = [&] {
        for (auto& c : clients) c->Step(FRAME);
    };
    for (int i = 0; i < players; ++i) {
        clients.push_back(MakePeer("c" + std::to_string(i), network));
        auto* m = net::NetworkManager::Of(*clients.back());
        m->networkPort = net::NetworkServer::For(*server).port();
        m->StartClient();
    }
    game::WorldState* world = nullptr;
    auto everyoneReady = [&] {
        if (!world || static_cast<int>(world->NetworkPlayers.size()) != players) return false;
        for (auto& c : clients) {
            auto* o = net::NetworkClient::For(*c).localPlayer();
            auto* p = o ? o->GetComponent<game::NetworkPlayer>() : nullptr;
            if (!p || !p->VPPlayer) return false;
        }
        return voxel::VoxelWorld::Instance(*server)->pendingGenerations() == 0;
    };
    for (int frame = 0; frame < 6000; ++frame) {
        server->Step(FRAME);
        stepAll();
        world = game::WorldState::Instance(*server);
        if (frame > 120 && everyoneReady()) break;
    }
    if (!everyoneReady()) {
        state.SkipWithError("not every client got its player");
        return;
    }
    voxel::VoxelWorld& env = *voxel::VoxelWorld::Instance(*server);
    std::vector<game::NetworkPlayer*> own;
    std::vector<Role> roles;
    for (int i = 0; i < players; ++i) {
        auto* p = net::NetworkClient::For(*clients[static_cast<std::size_t>(i)]).localPlayer()->GetComponent<game::NetworkPlayer>();
        own.push_back(p);
        const Role role = static_cast<Role>(i % 3);
        roles.push_back(role);
        const char* hand = role == Role::Pistol ? "Pistol" : role == Role::Bow ? "Bow" : nullptr;
        if (hand) p->VPPlayer->SetSelectedItemIndex(p->VPPlayer->IndexOf(env.content().Item(hand)));
    }
    // Everyone lands on the start spots (rings around the start) with the hand item chosen.
    for (int frame = 0; frame < 180; ++frame) {
        server->Step(FRAME);
        stepAll();
    }
    std::vector<game::NetworkPlayer*> onServer;
    std::vector<glm::vec3> feet;
    for (auto* p : own) {
        net::ReplicatedObject* o = net::NetworkServer::For(*server).FindObject(p->netId());
        onServer.push_back(o ? o->GetComponent<game::NetworkPlayer>() : nullptr);
        feet.push_back(onServer.back() ? onServer.back()->transform().position() : p->transform().position());
    }
    std::vector<double> frameMs;
    const std::uint64_t bytesBefore = net::NetworkServer::For(*server).bytesSent();
    long frame = 0, commands = 0;
    for (auto _ : state) {
        // Clients act (not timed).
        for (int i = 0; i < players; ++i) {
            if ((frame + i) % ACTION_FRAMES != 0) continue;
            game::NetworkPlayer& p = *own[static_cast<std::size_t>(i)];
            const glm::vec3 eye = feet[static_cast<std::size_t>(i)] + glm::vec3(0, EYE, 0);
            const glm::vec3 next = feet[static_cast<std::size_t>((i + 1) % players)] + glm::vec3(0, CHEST, 0);
            const glm::vec3 dir = glm::normalize(next - eye);
            switch (roles[static_cast<std::size_t>(i)]) {
            case Role::Pistol:
                p.SendCommand(&game::NetworkPlayer::CmdRaycastWeapon, eye, dir, 50.0f, std::int32_t{30}, false);
                break;
            case Role::Bow:
                p.SendCommand(&game::NetworkPlayer::CmdSpawnArrow, eye + dir * 0.5f, glm::quatLookAt(dir, glm::vec3(0, 1, 0)),
                              std::string("Arrow"));
                break;
            case Role::Builder: {
                // Every other turn a block one step outward at chest height, then it is broken.
                glm::vec3 out(feet[static_cast<std::size_t>(i)].x, 0, feet[static_cast<std::size_t>(i)].z);
                out = glm::length(out) > 0.1f ? glm::normalize(out) : glm::vec3(1, 0, 0);
                const glm::vec3 cell = glm::floor(feet[static_cast<std::size_t>(i)] + out * 2.0f + glm::vec3(0, CHEST, 0)) + 0.5f;
                if ((frame / ACTION_FRAMES) % 2 == 0)
                    p.SendCommand(&game::NetworkPlayer::CmdPlaceVoxel, cell, std::string("Planks"), 1.0f, std::int32_t{0});
                else
                    p.SendCommand(&game::NetworkPlayer::CmdRaycastWeapon, eye, glm::normalize(cell - eye), 3.0f, std::int32_t{20}, true);
                break;
            }
            }
            ++commands;
        }
        stepAll();
        // Victims are healed before they die, so the fight goes on (not timed).
        for (auto* v : onServer)
            if (v && v->health.get() < 60) v->health = v->maxHealth;
        const auto t0 = std::chrono::steady_clock::now();
        server->Step(FRAME);
        const auto t1 = std::chrono::steady_clock::now();
        frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        ++frame;
    }
    const double seconds = static_cast<double>(frame) * FRAME;
    const double bytes = static_cast<double>(net::NetworkServer::For(*server).bytesSent() - bytesBefore);
    state.counters["frame_median_ms"] = Percentile(frameMs, 0.5);
    state.counters["frame_p99_ms"] = Percentile(frameMs, 0.99);
    state.counters["commands_per_s"] = static_cast<double>(commands) / seconds;
    state.counters["bytes_per_client_per_s"] = bytes / seconds / players;
}

BENCHMARK(BM_ServerFrame32PlayersFighting)->Arg(32)->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace
