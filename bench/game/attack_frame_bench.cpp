// Server frame cost of a dedicated server while 32 connected players fight and build over the
// in-memory network (one runtime per client): a third shoot pistols at the player beside them,
// a third shoot arrows, a third place blocks and break them again with the destroy button, each
// player as often as its cooldown allows, through the commands and checks a real client meets. Only the
// server's frame is timed; the counters give its median and 99th percentile and how many
// commands the server refused (none is expected: every command is one a fair client sends).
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
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace qs;
using qs::bench::FRAME;
using qs::bench::Percentile;
constexpr int ACTION_FRAMES = 30;  // frames between two actions: the pistol's and the fists' half second
constexpr int BOW_FRAMES = 60;     // the bow's second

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
    const char* hands[] = {"Pistol", "Arrow", "Stone"};
    for (std::size_t i = 0; i < own.size(); ++i)
        if (own[i]) {
            if (own[i]->body().firstPerson()) own[i]->body().firstPerson()->SetEnabled(false);  // the bench places the bodies
            own[i]->SetHandItem(content.Item(hands[i % 3]));
        }
    auto place = [&](long frame) {
        for (std::size_t i = 0; i < own.size(); ++i) {
            if (!own[i]) continue;
            const double a = static_cast<double>(frame) * 0.01 + static_cast<double>(i) * 0.196;
            own[i]->transform().SetPosition({12 + 6 * std::cos(a), 95, 12 + 6 * std::sin(a)});
        }
    };
    for (int frame = 0; frame < 60; ++frame) {  // hands and poses reach the server
        place(0);
        stepAll();
        server->Step(FRAME);
    }
    LogCapture refusals;  // every refusal of a command is a "Command ... dropped: ..." line
    refusals.AttachTo(server->log());

    std::vector<double> frameMs;
    long frame = 0;
    int commands = 0;
    for (auto _ : state) {
        place(frame);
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
                    // Out from the circle, two units away: placed one round, broken the next.
                    const glm::vec3 out = glm::normalize(glm::vec3(eye.x - 12, 0, eye.z - 12));
                    if ((frame / ACTION_FRAMES) % 2 == 0)
                        p->SendCommand(&game::NetworkPlayer::CmdPlaceVoxel, eye + 2.0f * out, std::string("Stone"), 1.0f, 0);
                    else
                        p->SendCommand(&game::NetworkPlayer::CmdRaycastWeapon, eye, out, 3.0f, 20, true);
                    break;
                }
            }
        }
        stepAll();
        const auto t0 = std::chrono::steady_clock::now();
        server->Step(FRAME);
        const auto t1 = std::chrono::steady_clock::now();
        frameMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        ++frame;
    }
    int refused = 0;
    for (const LogLine& line : refusals.Lines()) refused += line.text.rfind("Command ", 0) == 0 && line.text.find(" dropped: ") != std::string::npos;
    state.counters["frame_median_ms"] = Percentile(frameMs, 0.5);
    state.counters["frame_p99_ms"] = Percentile(frameMs, 0.99);
    state.counters["commands"] = commands;
    state.counters["refused"] = refused;
}

BENCHMARK(BM_ServerFrame32PlayersFighting)->Arg(32)->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace
