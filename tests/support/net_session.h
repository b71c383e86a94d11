// Networked test runtimes: each gets the scenes "Lobby" and "Game", the caller's templates and a
// network manager on a transport the test chooses (the in-memory network, or ENet on loopback).
// Header-only, so only test programs that link the replication layer pay for it.
#pragma once

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "net/network_client.h"
#include "net/network_manager.h"
#include "net/network_server.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace qs::test {

struct NetPeerOptions {
    std::function<void(Runtime&)> registerContent;        // templates, scene builders
    std::function<void(GameObject& managerObject)> extend;  // authenticator, discovery...
    std::string playerTemplate;
};

// Adds a runtime to `group` with a manager object named "NetworkManager" in "Lobby".
inline net::NetworkManager& AddNetPeer(RuntimeGroup& group, const std::string& name,
                                       std::shared_ptr<net::TransportProvider> transport, const NetPeerOptions& o = {}) {
    TestRuntime& t = group.Add(name);
    Runtime& r = *t.runtime;
    r.scenes().RegisterScene("Lobby", [](Scene&) {});
    if (!r.scenes().HasScene("Game")) r.scenes().RegisterScene("Game", [](Scene&) {});
    if (o.registerContent) o.registerContent(r);
    r.scenes().LoadScene("Lobby");
    t.Step();
    GameObject& go = r.scenes().Active().CreateObject("NetworkManager");
    go.BeginBuild();
    auto& manager = go.AddComponent<net::NetworkManager>();
    manager.transport = std::move(transport);
    manager.offlineScene = "Lobby";
    manager.onlineScene = "Game";
    manager.playerTemplate = o.playerTemplate;
    manager.networkPort = 0;
    if (o.extend) o.extend(go);
    go.EndBuild();
    return manager;
}

// Adds a client runtime that joins the server of `group[0]` and waits (up to `maxFrames`) for its
// player.
inline TestRuntime& JoinNetPeer(RuntimeGroup& group, const std::string& name,
                                std::shared_ptr<net::TransportProvider> transport, const NetPeerOptions& o,
                                int maxFrames = 60) {
    auto& m = AddNetPeer(group, name, std::move(transport), o);
    m.networkPort = net::NetworkServer::For(*group[0].runtime).port();
    EXPECT_TRUE(m.StartClient());
    TestRuntime& t = group[group.size() - 1];
    EXPECT_TRUE(group.StepUntil([&] { return net::NetworkClient::For(*t.runtime).localPlayer() != nullptr; }, maxFrames))
        << name << " got no player";
    return t;
}

inline net::NetworkManager& ManagerOf(TestRuntime& t) { return *net::NetworkManager::Of(*t.runtime); }
inline net::NetworkServer& ServerOf(TestRuntime& t) { return net::NetworkServer::For(*t.runtime); }
inline net::NetworkClient& ClientOf(TestRuntime& t) { return net::NetworkClient::For(*t.runtime); }

}  // namespace qs::test
