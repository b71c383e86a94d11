// Small networked classes that exercise every kind of field, command and call, and the
// templates built from them, shared by the replication tests.
#pragma once

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "net/network_animator.h"
#include "net/network_transform.h"
#include "net/networked_component.h"
#include "net/replicated_object.h"
#include "net/server_guard.h"
#include "support/net_session.h"

#include <functional>
#include <string>
#include <vector>

namespace qs::test {

// Supplies networked components whose activity leaves plain records a test can read, and the
// templates that build them. Hooks and lifecycle callbacks fill public vectors and counters,
// received calls add lines to heard, and CmdSetTitle, CmdPoke and ServerHeal change synchronised
// fields instead. RegisterTestTemplates has to run on a runtime before its templates can be used
// there; HeroOptions hands it over as registerContent, so that a peer set up from those options
// has them. FindNetworked then picks out one runtime's own copy of an object by name.
class TestPawn : public net::NetworkedComponent {
public:
    // Dirty bits follow declaration order: health 1, title 2, then the subclass's fields. The
    // golden delta in the wire tests rests on this, so a field inserted here shifts the bits of
    // those after it.
    net::SyncField<std::int32_t> health{this, 100, &TestPawn::OnHealthChanged};
    net::SyncField<std::string> title{this, ""};

    std::vector<std::pair<int, int>> healthHooks;  // (previous, current)
    std::vector<std::string> heard;                // calls received, in order
    int serverStarts = 0, serverStops = 0, clientStarts = 0, localStarts = 0, clientStops = 0;
    std::string nameAtClientStart;

    void OnHealthChanged(int previous, int current) { healthHooks.emplace_back(previous, current); }
    void OnStartServer() override { ++serverStarts; }
    void OnStopServer() override {
        ++serverStops;
        // Runs after the count, so the callback already sees this stop included. An empty
        // std::function throws when called, hence the test.
        if (serverStopped) serverStopped();
    }
    std::function<void()> serverStopped;  // outlives the object in the caller's lambda
    void OnStartClient() override {
        ++clientStarts;
        // Copied at the moment of the callback, so a test can tell whether the name was already
        // set by then.
        nameAtClientStart = gameObject().name();
    }
    void OnStopClient() override { ++clientStops; }
    void OnStartLocalPlayer() override { ++localStarts; }

    void CmdSetTitle(std::string t) { title = t; }
    void CmdPoke(std::int32_t amount) { health = health + amount; }
    void CmdTouch(net::ReplicatedObject* other, glm::vec3 at) {
        // A null reference is recorded as id 0, and to_string gives a float six decimals: id 7 at
        // x = 1.5 becomes "touch 7 1.500000".
        heard.push_back("touch " + std::to_string(other ? other->netId() : 0) + " " + std::to_string(at.x));
    }
    void RpcSay(std::string text) { heard.push_back("say " + text); }
    void RpcSayToOthers(std::string text) { heard.push_back("others " + text); }
    void TargetWhisper(std::string text) { heard.push_back("whisper " + text); }
    void ServerHeal(int amount) {
        QS_SERVER_ONLY(runtime());
        health = health + amount;
    }

    const net::RemoteCallTable* RemoteCalls() const override {
        // Built once, on the first call, and shared by all instances. It starts from the base
        // class's table, and TestHero, which has no override, uses this same one.
        static const net::RemoteCallTable table = net::RemoteCallTable::For<TestPawn>(NetworkedComponent::RemoteCalls())
                                                      .Command("CmdSetTitle", &TestPawn::CmdSetTitle)
                                                      .Command("CmdPoke", &TestPawn::CmdPoke, {.requiresOwnership = false})
                                                      .Command("CmdTouch", &TestPawn::CmdTouch)
                                                      .ClientRpc("RpcSay", &TestPawn::RpcSay)
                                                      .ClientRpc("RpcSayToOthers", &TestPawn::RpcSayToOthers, {.excludeOwner = true})
                                                      .TargetRpc("TargetWhisper", &TestPawn::TargetWhisper);
        return &table;
    }
};

// A second class level: its fields come after the base's, with their own dirty mask.
class TestHero : public TestPawn {
public:
    net::SyncField<float> speed{this, 1.5f};
    net::SyncField<std::string> weapon{this, "fists"};
};

// What only a player's own client may know beside what everyone sees.
class TestAccount : public net::NetworkedComponent {
public:
    net::SyncField<std::int32_t> level{this, 1};
    net::SyncField<std::string> secret{this, "", net::OWNER_ONLY};
    net::SyncField<std::string> motto{this, ""};
};

// A synchronised reference to another networked object.
class TestTracker : public net::NetworkedComponent {
public:
    net::SyncField<net::ReplicatedObject*> target{this, nullptr};
};

inline constexpr std::uint32_t PAWN_ASSET = 1001, HERO_ASSET = 1002, CRATE_ASSET = 1003, GLIDER_ASSET = 1004,
                               TRACKER_ASSET = 1005, BEACON_ASSET = 1006;
// A "Beacon" comes into a client's view within this many metres of its player, and leaves it
// this much further out.
inline constexpr float BEACON_VIEW = 10, BEACON_HYSTERESIS = 2;

inline void RegisterTestTemplates(Runtime& r) {
    r.templates().Register("Pawn", [](GameObject& o) {
        o.AddComponent<net::ReplicatedObject>();
        o.AddComponent<TestPawn>().syncInterval = 0;
    }, PAWN_ASSET);
    r.templates().Register("Hero", [](GameObject& o) {
        o.AddComponent<net::ReplicatedObject>();
        o.AddComponent<TestHero>().syncInterval = 0;
        auto& body = o.AddComponent<net::NetworkTransform>();
        body.authority = net::TransformAuthority::Owner;
        body.sendInterval = 0;
        auto& anim = o.AddComponent<net::NetworkAnimator>();
        anim.clientAuthority = true;
        anim.syncInterval = 0;
        o.AddComponent<TestAccount>().syncInterval = 0;
    }, HERO_ASSET);
    r.templates().Register("Crate", [](GameObject& o) {
        o.AddComponent<net::ReplicatedObject>();
        o.AddComponent<TestPawn>().syncInterval = 0;
        o.AddComponent<net::NetworkTransform>().sendInterval = 0;
    }, CRATE_ASSET);
    r.templates().Register("Glider", [](GameObject& o) {
        o.AddComponent<net::ReplicatedObject>();
        o.AddComponent<net::NetworkTransform>().sendInterval = 0.1f;
    }, GLIDER_ASSET);
    r.templates().Register("Beacon", [](GameObject& o) {
        o.AddComponent<net::ReplicatedObject>().observers = {net::ObserverRule::Distance, BEACON_VIEW, BEACON_HYSTERESIS};
        o.AddComponent<TestPawn>().syncInterval = 0;
    }, BEACON_ASSET);
    r.templates().Register("Tracker", [](GameObject& o) {
        o.AddComponent<net::ReplicatedObject>();
        o.AddComponent<TestTracker>().syncInterval = 0;
    }, TRACKER_ASSET);
}

template <class T>
T* FindNetworked(Runtime& r, const std::string& objectName) {
    // With duplicate names the first object found wins; no match gives null, so callers check
    // before using the result.
    for (T* c : r.scenes().FindObjectsOfType<T>())
        if (c->gameObject().name() == objectName) return c;
    return nullptr;
}

// A network peer whose player is a "Hero".
inline NetPeerOptions HeroOptions() {
    NetPeerOptions o;
    o.registerContent = RegisterTestTemplates;
    // Must match the name given to Register in RegisterTestTemplates.
    o.playerTemplate = "Hero";
    return o;
}

}  // namespace qs::test
