// The wire encoding: golden bytes of values, of a spawn and of a class-levelled delta, bounds checks on
// every prefix of a message, length caps, and dispatch of a packet with bad messages in it.
#include "engine/log.h"
#include "net/core_messages.h"
#include "net/message_handlers.h"
#include "net/network_connection.h"
#include "support/runtime_fixture.h"
#include "test_entities.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Wire, ValuesHaveTheirDocumentedBytes) {
    // Golden bytes, written by hand from FORMAT.md: little-endian, u32 length before text.
    net::NetworkWriter w;
    w.Field(std::int32_t{-2});
    w.Field(std::uint16_t{0x1234});
    w.Field(true);
    w.Field(std::string("ab"));
    w.Field(glm::vec3(1.0f, 0.0f, -2.0f));
    w.Field(Bytes{9, 8});
    w.Field(net::ObjectRef{7});
    const Bytes expected = {0xFE, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x01, 0x02, 0x00, 0x00, 0x00, 'a', 'b',
                            0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0,
                            0x02, 0x00, 0x00, 0x00, 0x09, 0x08, 0x07, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(w.bytes().begin(), w.bytes().end()), expected);

    net::NetworkReader r(w.bytes());
    std::int32_t i;
    std::uint16_t u;
    bool b;
    std::string s;
    glm::vec3 v;
    Bytes block;
    net::ObjectRef ref;
    r.Field(i), r.Field(u), r.Field(b), r.Field(s), r.Field(v), r.Field(block), r.Field(ref);
    EXPECT_TRUE(r.ok() && r.AtEnd());
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 0x1234);
    EXPECT_TRUE(b);
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(v, glm::vec3(1, 0, -2));
    EXPECT_EQ(block, (Bytes{9, 8}));
    EXPECT_EQ(ref.netId, 7u);
}

TEST(Wire, ASpawnHasItsDocumentedBytes) {
    // Golden bytes, written by hand from FORMAT.md's spawn row.
    net::SpawnMessage spawn;
    spawn.netId = 3;
    spawn.isLocalPlayer = true;
    spawn.assetId = 9;
    spawn.name = "Ab";
    spawn.position = {1, 0, 0};
    spawn.payload = {7};
    net::NetworkWriter w;
    spawn.Fields(w);
    const Bytes expected = {
        0x03, 0x00, 0x00, 0x00,                          // netId
        0x01, 0x00,                                      // isLocalPlayer, isOwner
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // sceneId
        0x09, 0x00, 0x00, 0x00,                          // assetId
        0x02, 0x00, 0x00, 0x00, 'A', 'b',                // name
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // position
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,  // rotation
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F,  // scale
        0x01, 0x00, 0x00, 0x00, 0x07,                    // state
    };
    EXPECT_EQ(Bytes(w.bytes().begin(), w.bytes().end()), expected);
}

TEST(Wire, EveryShortenedMessageIsReportedNotReadPast) {
    net::SpawnMessage spawn;
    spawn.netId = 3;
    spawn.assetId = 9;
    spawn.payload = {1, 2, 3};
    net::NetworkWriter w;
    spawn.Fields(w);
    for (std::size_t n = 0; n < w.size(); ++n) {
        net::NetworkReader r(w.bytes().first(n));
        net::SpawnMessage m;
        EXPECT_FALSE(net::ReadMessageBody(r, m)) << "prefix of " << n << " bytes";
    }
    Bytes longer(w.bytes().begin(), w.bytes().end());
    longer.push_back(0);
    net::NetworkReader extra(longer);
    net::SpawnMessage m;
    EXPECT_FALSE(net::ReadMessageBody(extra, m));
}

TEST(Wire, LengthsBeyondTheCapsFail) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool isString;
    };
    const Case cases[] = {
        {"string over its cap", {0x05, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}, true},
        {"string longer than the message", {0xFF, 0xFF, 0xFF, 0x7F, 'x'}, true},
        {"block over its cap", {0x05, 0, 0, 0, 1, 2, 3, 4, 5}, false},
        {"invalid bool", {0x02}, false},
    };
    for (const Case& c : cases) {
        net::NetworkReader r(c.bytes, net::ReaderLimits{4, 4});
        if (c.isString)
            r.ReadString();
        else if (c.bytes.size() == 1)
            r.ReadBool();
        else
            r.ReadBytes();
        EXPECT_TRUE(r.failed()) << c.what;
    }
}

TEST(Wire, ClassLevelsEachWriteTheirMaskThenTheirDirtyFields) {
    TestRuntime t;
    GameObject& o = t->scenes().Active().CreateObject("hero");
    auto& hero = o.AddComponent<TestHero>();
    hero.SetDirtyBits(hero.weapon.dirtyBit());
    EXPECT_EQ(hero.weapon.dirtyBit(), 8u);  // after health (1), title (2), speed (4)
    net::NetworkWriter w;
    hero.SerializeFields(w, false);
    const Bytes expected = {8, 0, 0, 0, 0, 0, 0, 0,  // base level mask, none of its fields set
                            8, 0, 0, 0, 0, 0, 0, 0,  // subclass level mask
                            5, 0, 0, 0, 'f', 'i', 's', 't', 's'};
    EXPECT_EQ(Bytes(w.bytes().begin(), w.bytes().end()), expected);

    net::NetworkWriter initial;
    hero.SerializeFields(initial, true);
    EXPECT_EQ(initial.size(), 4u + 4u + 4u + 4u + 5u);  // health, empty title, speed, weapon
}

TEST(Wire, DispatchSkipsBadMessagesAndServesTheRest) {
    TestRuntime t;
    net::MessageHandlers handlers;
    std::vector<std::string> scenes;
    handlers.Register<net::SceneMessage>([&](net::NetworkConnection&, net::SceneMessage& m) { scenes.push_back(m.sceneName); }, false);
    handlers.Register<net::ReadyMessage>([&](net::NetworkConnection&, net::ReadyMessage&) { scenes.push_back("ready"); }, true);
    net::NetworkConnection conn(5, "test", {});

    net::NetworkWriter packet;
    net::WriteMessage(packet, net::SceneMessage{"Game"});
    net::WriteMessage(packet, net::ReadyMessage{});  // not authenticated yet: refused
    packet.WriteNumber<net::MessageId>(0x7777);         // unknown
    packet.WriteNumber<std::uint32_t>(1);
    packet.WriteNumber<std::uint8_t>(0);
    packet.WriteNumber<net::MessageId>(net::SceneMessage::ID);  // malformed body
    packet.WriteNumber<std::uint32_t>(2);
    packet.WriteNumber<std::uint16_t>(9);
    net::WriteMessage(packet, net::SceneMessage{"Lobby"});
    packet.WriteNumber<net::MessageId>(net::SceneMessage::ID);  // length beyond the packet
    packet.WriteNumber<std::uint32_t>(1000);
    handlers.Dispatch(conn, packet.bytes(), t->log(), nullptr, {});

    EXPECT_EQ(scenes, (std::vector<std::string>{"Game", "Lobby"}));
    EXPECT_EQ(t.log.Count(LogLevel::Warning, "ReadyMessage from connection 5 refused: the connection is not authenticated"), 1);
    EXPECT_EQ(t.log.Count(LogLevel::Warning, "Unknown message id 0x7777 from connection 5: dropped"), 1);
    EXPECT_EQ(t.log.Count(LogLevel::Warning, "Malformed SceneMessage from connection 5 dropped: message ends early"), 1);
    EXPECT_EQ(t.log.Count(LogLevel::Warning, "Truncated message from connection 5: the rest of its packet is dropped"), 1);
}

TEST(Wire, MessageIdsFromNamesAreStableAndOutsideTheLayersOwnRange) {
    static_assert(net::MessageIdOf("AuthRequestMessage") >= 0x0100);
    EXPECT_EQ(net::MessageIdOf("AuthRequestMessage"), net::MessageIdOf("AuthRequestMessage"));
    EXPECT_NE(net::MessageIdOf("AuthRequestMessage"), net::MessageIdOf("AuthResponseMessage"));
}

}  // namespace
}  // namespace qs::test
