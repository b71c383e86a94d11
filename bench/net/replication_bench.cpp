// (a) Serialising and applying the delta of 1,000 networked objects with 4 changed fields each.
// (c) Bytes on the wire per client per second for 200 objects moving every frame, over ENet on
//     loopback, at a 20 Hz transform send interval and 60 frames per second.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "net/enet_transport.h"
#include "net/network_client.h"
#include "net/network_manager.h"
#include "net/network_server.h"
#include "net/network_transform.h"
#include "net/networked_component.h"
#include "net/replicated_object.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace qs;

// Measures what replicating game objects costs: the time to write and apply deltas directly
// between in-process populations, and the bytes a server runtime sends to a client runtime over
// loopback. The first two benchmarks use Population and ChangeFourFields and need no transport;
// the third starts two managers around one CountingProvider and reads its server's counters.
// BenchMob is what the first two change, and its state field is left alone, so a delta carries
// four changed fields out of five.
class BenchMob : public net::NetworkedComponent {
public:
    net::SyncField<std::int32_t> health{this, 100};
    net::SyncField<float> speed{this, 1};
    net::SyncField<std::string> weapon{this, "club"};
    net::SyncField<glm::vec3> target{this, {}};
    net::SyncField<std::int32_t> state{this, 0};
};

constexpr int OBJECTS = 1000;

struct Population {
    Runtime runtime{RuntimeOptions{"bench", "", "", false}};
    std::vector<net::ReplicatedObject*> objects;
    explicit Population(int n) {
        for (int i = 0; i < n; ++i) {
            GameObject& o = runtime.scenes().Active().CreateObject("mob");
            auto* r = &o.AddComponent<net::ReplicatedObject>();
            o.AddComponent<BenchMob>().syncInterval = 0;
            objects.push_back(r);
        }
    }
};

// Gives each of the four fields a value that differs from the previous round's, starting with
// round 1 against the defaults: health goes from 100 to 99, speed from 1 to 1.5, weapon from club
// to spear.
void ChangeFourFields(net::ReplicatedObject& o, int round) {
    auto* mob = o.GetComponent<BenchMob>();
    mob->health = 100 - round % 50;
    mob->speed = 0.5f + static_cast<float>(round % 7);
    mob->weapon = round % 2 ? "spear" : "club";
    mob->target = glm::vec3(static_cast<float>(round), 0, 1);
    // Unspawned objects mark nothing by themselves; mark what a server would have.
    mob->SetDirtyBits(mob->health.dirtyBit() | mob->speed.dirtyBit() | mob->weapon.dirtyBit() | mob->target.dirtyBit());
}

void BM_SerializeDelta1000x4(benchmark::State& state) {
    Population server(OBJECTS);
    net::NetworkWriter w;
    int round = 0;
    double now = 0;
    double bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (auto* o : server.objects) ChangeFourFields(*o, round);
        state.ResumeTiming();
        // Without the reset the writer would still hold earlier rounds, and size() below would add
        // them again.
        w.Reset();
        // A made-up clock that moves on by 1 each round, past the syncInterval of 0 set in
        // Population.
        now += 1;
        for (auto* o : server.objects) o->WriteDelta(w, now);
        bytes += static_cast<double>(w.size());
        benchmark::DoNotOptimize(w.data());
    }
    // Bytes of one whole delta, averaged: rounds alternate a 4- and a 5-byte weapon name.
    state.counters["bytes"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_SerializeDelta1000x4)->Unit(benchmark::kMicrosecond);

void BM_SerializeAndApplyDelta1000x4(benchmark::State& state) {
    Population server(OBJECTS), client(OBJECTS);
    // One writer per object, so that each reader later sees the bytes of its own object and
    // nothing else.
    std::vector<net::NetworkWriter> deltas(OBJECTS);
    int round = 0;
    double now = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (auto* o : server.objects) ChangeFourFields(*o, round);
        state.ResumeTiming();
        now += 1;
        for (int i = 0; i < OBJECTS; ++i) {
            deltas[i].Reset();
            server.objects[i]->WriteDelta(deltas[i], now);
        }
        for (int i = 0; i < OBJECTS; ++i) {
            net::NetworkReader r(deltas[i].bytes());
            if (!client.objects[i]->ReadState(r, false, true)) state.SkipWithError("delta did not apply");
        }
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_SerializeAndApplyDelta1000x4)->Unit(benchmark::kMicrosecond);

// Keeps the ENet server transport it made, to read what went onto the wire.
class CountingProvider : public net::TransportProvider {
public:
    std::unique_ptr<net::ServerTransport> MakeServer() override {
        auto t = std::make_unique<net::EnetServerTransport>(Loopback());
        // Taken before ownership moves to the caller, so the pointer is good only while the caller
        // keeps the transport alive.
        server = t.get();
        return t;
    }
    std::unique_ptr<net::ClientTransport> MakeClient() override { return std::make_unique<net::EnetClientTransport>(Loopback()); }
    static net::EnetSettings Loopback() {
        net::EnetSettings s;
        s.bindAddress = "127.0.0.1";
        return s;
    }
    net::EnetServerTransport* server = nullptr;
};

// Readies a runtime for either role: loads the scene, runs one frame before asking for the active
// scene, then creates the manager there. The caller still has to start it as server or client.
net::NetworkManager& MakeManager(Runtime& r, std::shared_ptr<net::TransportProvider> transport) {
    r.scenes().RegisterScene("Game", [](Scene&) {});
    r.scenes().LoadScene("Game");
    r.Step(1.0 / 60);
    GameObject& go = r.scenes().Active().CreateObject("NetworkManager");
    auto& m = go.AddComponent<net::NetworkManager>();
    m.transport = std::move(transport);
    m.onlineScene = "Game";
    m.networkAddress = "127.0.0.1";
    // Port 0 lets the system pick a free port for the server; the client's copy is overwritten
    // with the real one before it starts.
    m.networkPort = 0;
    return m;
}

void BM_WireBytesPerClient200MovingObjects(benchmark::State& state) {
    constexpr int MOVERS = 200;
    constexpr double FRAME = 1.0 / 60;
    // The argument is in milliseconds: 50 gives 0.05 s, or 20 sends a second, and 100 gives 10.
    const float interval = static_cast<float>(state.range(0)) / 1000.0f;
    auto provider = std::make_shared<CountingProvider>();
    Runtime server(RuntimeOptions{"server", "", "", false}), client(RuntimeOptions{"client", "", "", false});
    for (Runtime* r : {&server, &client})
        r->templates().Register("Mover", [interval](GameObject& o) {
            o.AddComponent<net::ReplicatedObject>();
            o.AddComponent<net::NetworkTransform>().sendInterval = interval;
        }, 7);
    MakeManager(server, provider).StartServer();
    auto& cm = MakeManager(client, provider);
    // The real port is known once the server has started, so the server must be started first.
    cm.networkPort = net::NetworkServer::For(server).port();
    cm.StartClient();
    std::vector<GameObject*> movers;
    for (int i = 0; i < MOVERS; ++i) {
        GameObject* o = server.templates().Instantiate("Mover", server.scenes().Active(), {static_cast<float>(i), 0, 0});
        net::NetworkServer::For(server).Spawn(*o);
        movers.push_back(o);
    }
    // Both runtimes share this thread, so they are stepped in turn until all 200 objects have
    // arrived; the limit keeps a failed connection from looping forever.
    for (int i = 0; i < 200000 && net::NetworkClient::For(client).spawnedCount() < MOVERS; ++i) {
        server.Step(FRAME);
        client.Step(FRAME);
    }
    if (net::NetworkClient::For(client).spawnedCount() < MOVERS) {
        state.SkipWithError("the client did not receive every object");
        return;
    }
    // Carries on across iterations so that the objects keep rising: the first second ends at y =
    // 0.59 and the next starts at 0.60.
    int frame = 0;
    double wireBytes = 0, payloadBytes = 0, seconds = 0;
    for (auto _ : state) {
        // Taking differences from here leaves out the traffic of connecting and spawning.
        const auto before = provider->server->counters().sentBytes;
        const auto payloadBefore = net::NetworkServer::For(server).bytesSent();
        for (int f = 0; f < 60; ++f, ++frame) {  // one simulated second
            for (int i = 0; i < MOVERS; ++i)
                movers[i]->transform().SetPosition({static_cast<float>(i), 0.01f * static_cast<float>(frame), 0});
            server.Step(FRAME);
            client.Step(FRAME);
        }
        wireBytes += static_cast<double>(provider->server->counters().sentBytes - before);
        payloadBytes += static_cast<double>(net::NetworkServer::For(server).bytesSent() - payloadBefore);
        // Sixty frames of 1/60 s, whatever the wall clock says; with one client connected, the
        // totals divided by this are per client.
        seconds += 1;
    }
    // On the wire: after ENet's range coder, with its headers. Payload: our messages before both.
    state.counters["wire_bytes_per_client_per_s"] = wireBytes / seconds;
    state.counters["payload_bytes_per_client_per_s"] = payloadBytes / seconds;
}
BENCHMARK(BM_WireBytesPerClient200MovingObjects)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
