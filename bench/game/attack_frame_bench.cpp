// Server frame cost of a dedicated server while 32 connected players fight and build over the
// in-memory network (one runtime per client): a third shoot pistols at the player beside them,
// a third shoot arrows, a third place planks on a ring of stone beside them and break them again
// with the destroy button, each player as often as its cooldown allows, through the commands and
// checks a real client meets. Only the server's frame is timed; the counters give its median and
// 99th percentile and how many commands the server refused (none is expected: every command is
// one a fair client sends).
#include "bench_peers.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "game/player/network_player.h"
#include "game/scenes/game_content.h"
#include "game/world/world_state.h"
#include "net/memory_transport.h"
#include "net/network_client.h"
#include "net/network_server.h"
#include "net/replicated_object.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_world.h"

#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace qs;
using qs::bench::FRAME;
using qs::bench::Percentile;
constexpr int ACTION_FRAMES = 30;  // frames between two actions: the pistol's and the fists' half second
constexpr int BOW_FRAMES = 60;     // the bow's second

// The timed server frame as a function of its own, so a profiler can count it alone:
//   valgrind --tool=callgrind --toggle-collect='*TimedServerStep*' game_bench --benchmark_filter=Fighting
[[gnu::noinline]] void TimedServerStep(Runtime& server) {
    server.Step(FRAME);
    asm volatile("");  // not folded into the caller
}

void BM_ServerFrame32PlayersFighting(benchmark::State& state) {
    const int players = static_cast<int>(state.range(0));
    qs::bench::ServerWithPlayers game(net::MemoryNetwork::Create(), players);
    if (!game.ready()) {
        state.SkipWithError("not every client got its player");
        return;
    }
    auto& server = game.server;
    auto stepAll = [&] { game.StepClients(); };
    std::vector<game::NetworkPlayer*>& own = game.own;
    const voxel::ContentCatalogue& content = voxel::VoxelWorld::Instance(*server)->content();
    const char* hands[] = {"Pistol", "Arrow", "Planks"};
    for (std::size_t i = 0; i < own.size(); ++i)
        if (own[i]) {
            if (own[i]->body().firstPerson()) own[i]->body().firstPerson()->SetEnabled(false);  // the bench places the bodies
            own[i]->SetHandItem(content.Item(hands[i % 3]));
        }
    // `onServer`: the server's copies go there too (the first time: a start far below).
    auto place = [&](long frame, bool onServer = false) {
        for (std::size_t i = 0; i < own.size(); ++i) {
            if (!own[i]) continue;
            const double a = static_cast<double>(frame) * 0.01 + static_cast<double>(i) * 0.196;
            const glm::vec3 at(12 + 6 * std::cos(a), 95, 12 + 6 * std::sin(a));
            own[i]->transform().SetPosition(at);
            if (!onServer) continue;
            if (net::ReplicatedObject* copy = net::NetworkServer::For(*server).FindObject(own[i]->netId()))
                copy->transform().SetPosition(at);
        }
    };
    voxel::VoxelWorld& world = *voxel::VoxelWorld::Instance(*server);
    for (int frame = 0; frame < 60 || (world.pendingGenerations() > 0 && frame < 3000); ++frame) {
        place(0, frame == 0);  // hands and poses reach the server, the chunks up there grow
        stepAll();
        server->Step(FRAME);
    }
    // Stone two to four metres out from the circle, a storey below the eyes: what the blocks are built on.
    for (int x = -10; x <= 10; ++x)
        for (int z = -10; z <= 10; ++z)
            if (const double r = std::hypot(x + 0.5, z + 0.5); r >= 7 && r <= 10)
                world.PlaceVoxel({12 + x + 0.5, 95.5, 12 + z + 0.5}, content.Voxel("Stone"));
    LogCapture refusals;  // every refusal of a command is a "Command ... dropped: ..." line
    refusals.AttachTo(server->log());

    std::vector<double> frameMs;
    long frame = 0;
    int commands = 0;
    for (auto _ : state) {
        place(frame);
        // Nobody stays dead: a dead player's commands are refused, and a fair client sends none.
        for (game::NetworkPlayer* p : own)
            if (net::ReplicatedObject* copy = p ? net::NetworkServer::For(*server).FindObject(p->netId()) : nullptr)
                if (auto* onServer = copy->GetComponent<game::NetworkPlayer>(); onServer && onServer->health.get() < 100)
                    onServer->health = 200;
        for (std::size_t i = 0; i < own.size(); ++i) {
            game::NetworkPlayer* p = own[i];
            const int period = i % 3 == 1 ? BOW_FRAMES : ACTION_FRAMES;
            if (!p || (frame + static_cast<long>(i)) % period != 0) continue;
            const glm::vec3 eye = p->EyePosition();
            game::NetworkPlayer* next = own[(i + 1) % own.size()];
            glm::vec3 toNext = next ? next->transform().position() + glm::vec3(0, 1.2f, 0) - eye : glm::vec3(0, 0, 1);
            toNext = glm::length(toNext) > 1e-3f ? glm::normalize(toNext) : glm::vec3(0, 0, 1);
            ++commands;
            switch (i % 3) {
                case 0: p->SendCommand(&game::NetworkPlayer::CmdRaycastWeapon, eye, toNext, 40.0f, 45, false); break;
                case 1:
                    p->SendCommand(&game::NetworkPlayer::CmdSpawnArrow, eye + 0.5f * toNext,
                                   glm::quatLookAt(-toNext, glm::vec3(0, 1, 0)), std::string("Arrow"));
                    break;
                default: {
                    // Out from the circle, two units away: placed where the cell is free, else broken.
                    const glm::vec3 out = glm::normalize(glm::vec3(eye.x - 12, 0, eye.z - 12));
                    const glm::vec3 cell = eye + 2.0f * out;
                    if (!world.GetVoxelDefinition(glm::dvec3(cell)))
                        p->SendCommand(&game::NetworkPlayer::CmdPlaceVoxel, cell, std::string("Planks"), 1.0f, 0);
                    else
                        p->SendCommand(&game::NetworkPlayer::CmdRaycastWeapon, eye, out, 3.0f, 20, true);
                    break;
                }
            }
        }
        stepAll();
        const auto t0 = std::chrono::steady_clock::now();
        TimedServerStep(*server);
        const auto t1 = std::chrono::steady_clock::now();
        frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        ++frame;
    }
    int refused = 0;
    std::map<std::string, int> reasons;
    for (const LogLine& line : refusals.Lines())
        if (line.text.rfind("Command ", 0) == 0 && line.text.find(" dropped: ") != std::string::npos) {
            ++refused;
            ++reasons[line.text];
        }
    // A refusal is a fault of the bench or of the server: say which.
    for (const auto& [text, count] : reasons) std::fprintf(stderr, "%d x %s\n", count, text.c_str());
    state.counters["frame_median_ms"] = Percentile(frameMs, 0.5);
    state.counters["frame_p99_ms"] = Percentile(frameMs, 0.99);
    state.counters["commands"] = commands;
    state.counters["refused"] = refused;
}

BENCHMARK(BM_ServerFrame32PlayersFighting)->Arg(32)->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace
