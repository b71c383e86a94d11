// The wire encoding: golden bytes of values, of a spawn and of a class-levelled delta, measured
// sizes, bounds checks on every prefix of a message, length caps, and dispatch of a packet with
// bad messages in it.
#include "engine/log.h"
#include "net/core_messages.h"
#include "net/message_handlers.h"
#include "net/network_connection.h"
#include "support/runtime_fixture.h"
#include "test_entities.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace qs::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pins the byte layout from both sides: values go through a NetworkWriter and are compared with
// literal bytes, then a NetworkReader takes the same bytes back. Later tests build on that pair,
// moving from single values to whole messages, component deltas, and packets handed to
// MessageHandlers. Literal bytes matter because a round trip alone would still pass if writer and
// reader changed together. The tests share no state; those that need game objects or a log make
// their own TestRuntime.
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
    // Worked values: -2 is 0xFFFFFFFE, sent low byte first as FE FF FF FF; 1.0f is 0x3F800000,
    // sent as 00 00 80 3F. The object reference is just its four-byte id.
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
    // The stream carries no field tags, so reads must follow the order of the writes; the comma
    // operator guarantees left-to-right evaluation.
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

// Fields left unset here pin the message's defaults too: isOwner false, sceneId 0, an identity
// rotation with w written last, and a scale of 1 on each axis.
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
    // Starts at the empty prefix and stops one byte short of the full message, so every cut is
    // tried, including those inside a number or a length.
    for (std::size_t n = 0; n < w.size(); ++n) {
        net::NetworkReader r(w.bytes().first(n));
        net::SpawnMessage m;
        EXPECT_FALSE(net::ReadMessageBody(r, m)) << "prefix of " << n << " bytes";
    }
    Bytes longer(w.bytes().begin(), w.bytes().end());
    // A body must also be used up exactly: one spare byte after a complete message makes the read
    // fail.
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
        // Both caps are 4, so the five-byte string and block are one over even though all their
        // bytes are present.
        net::NetworkReader r(c.bytes, net::ReaderLimits{4, 4});
        // Case has no kind for bools: a single-byte input is what selects ReadBool, so a one-byte
        // block case added to the table would be read as a bool.
        if (c.isString)
            r.ReadString();
        else if (c.bytes.size() == 1)
            r.ReadBool();
        else
            r.ReadBytes();
        EXPECT_TRUE(r.failed()) << c.what;
    }
}

// Prints `bytes` as a C++ list when QS_PRINT_GOLDEN is set, to regenerate a golden fixture
// after a deliberate format change (the command is in FORMAT.md).
void PrintGolden(const char* name, std::span<const std::uint8_t> bytes) {
    // Only the variable's presence counts, so even an empty value turns printing on.
    if (!std::getenv("QS_PRINT_GOLDEN")) return;
    std::printf("%s:\n", name);
    for (auto b : bytes) std::printf("0x%02X, ", b);
    std::printf("\n");
}

TEST(Wire, ClassLevelsEachWriteOnlyTheirOwnMaskAndFields) {
    TestRuntime t;
    GameObject& o = t->scenes().Active().CreateObject("hero");
    auto& hero = o.AddComponent<TestHero>();
    ASSERT_EQ(hero.weapon.dirtyBit(), 8u);  // after health (1), title (2), speed (4)
    // Marks the bits by hand without assigning, so the fields keep their defaults of 100 and
    // "fists". The combined mask 1 | 8 = 9 has to come out split, as 1 in the base level and 8 in
    // the subclass level.
    hero.SetDirtyBits(hero.health.dirtyBit() | hero.weapon.dirtyBit());
    net::NetworkWriter w;
    hero.SerializeFields(w, false);
    PrintGolden("ClassLevelsEachWriteOnlyTheirOwnMaskAndFields", w.bytes());
    const Bytes golden = {0x01, 0, 0, 0, 0, 0, 0, 0,           // base level mask: health
                          0x64, 0, 0, 0,                       // health = 100
                          0x08, 0, 0, 0, 0, 0, 0, 0,           // subclass level mask: weapon
                          0x05, 0, 0, 0, 'f', 'i', 's', 't', 's'};  // weapon = "fists"
    EXPECT_EQ(Bytes(w.bytes().begin(), w.bytes().end()), golden);

    // Read back into a fresh copy; a level's mask naming another level's field is refused.
    TestHero& copy = t->scenes().Active().CreateObject("copy").AddComponent<TestHero>();
    // Set to values unlike the golden ones, so the checks below can pass only if the delta was
    // really applied.
    copy.health = 1;
    copy.weapon = "none";
    net::NetworkReader r(golden);
    ASSERT_TRUE(copy.ReadFields(r, false));
    EXPECT_TRUE(r.AtEnd());
    copy.CommitFields(false);
    EXPECT_EQ(copy.health, 100);
    EXPECT_EQ(copy.weapon.get(), "fists");

    Bytes wholeMaskAtEveryLevel = golden;  // the layout of earlier builds
    // Byte 12 starts the second mask: 8 bytes of first mask plus 4 of health come before it. With
    // 9 in both, the base level names weapon and the subclass level names health.
    wholeMaskAtEveryLevel[0] = wholeMaskAtEveryLevel[12] = 0x09;
    net::NetworkReader old(wholeMaskAtEveryLevel);
    EXPECT_FALSE(copy.ReadFields(old, false));
    EXPECT_STREQ(old.error(), "a class level's dirty mask names fields outside that level");

    net::NetworkWriter initial;
    hero.SerializeFields(initial, true);
    // An initial state carries all four fields and no masks, 21 bytes in total; the empty title
    // still costs its four-byte length.
    EXPECT_EQ(initial.size(), 4u + 4u + 4u + 4u + 5u);  // health, empty title, speed, weapon
}

TEST(Wire, OwnerOnlyFieldsAreLeftOutOfWhatOtherConnectionsGet) {
    TestRuntime t;
    auto& account = t->scenes().Active().CreateObject("account").AddComponent<TestAccount>();
    account.level = 7;
    account.secret = "key";
    account.SetDirtyBits(account.level.dirtyBit() | account.secret.dirtyBit());
    net::NetworkWriter owner, other, ownerInitial, otherInitial;
    account.SerializeFields(owner, false, true);
    account.SerializeFields(other, false, false);
    account.SerializeFields(ownerInitial, true, true);
    account.SerializeFields(otherInitial, true, false);
    EXPECT_EQ(Bytes(other.bytes().begin(), other.bytes().end()),
              (Bytes{0x01, 0, 0, 0, 0, 0, 0, 0, 0x07, 0, 0, 0}))
        << "the mask has no bit of the owner-only field, and its value is not there";
    EXPECT_EQ(owner.size(), other.size() + 4 + 3);
    EXPECT_EQ(otherInitial.size(), 4u + 4u) << "level and the empty motto";
    EXPECT_EQ(ownerInitial.size(), 4u + 7u + 4u);

    auto& copy = t->scenes().Active().CreateObject("copy").AddComponent<TestAccount>();
    net::NetworkReader initial(otherInitial.bytes());
    ASSERT_TRUE(copy.ReadFields(initial, true, false));
    EXPECT_TRUE(initial.AtEnd());
    net::NetworkReader wrongAudience(owner.bytes());
    EXPECT_FALSE(copy.ReadFields(wrongAudience, false, false));
    EXPECT_STREQ(wrongAudience.error(), "a delta names a field only the object's owner receives");
}

TEST(Wire, MeasuredSizesAreTheWrittenSizes) {
    TestRuntime t;
    GameObject& o = t->scenes().Active().CreateObject("hero");
    auto& object = o.AddComponent<net::ReplicatedObject>();
    auto& hero = o.AddComponent<TestHero>();
    auto& animator = o.AddComponent<net::NetworkAnimator>();
    o.AddComponent<net::NetworkTransform>();  // no synchronised fields: an empty block
    hero.title = "Captain";
    animator.SetFloat("Speed", 0.5f);
    animator.SetBool("Swimming", true);

    EXPECT_EQ(object.MeasureDelta(1), 0u);  // nothing due
    net::NetworkWriter initial;
    object.WriteInitialState(initial);
    EXPECT_EQ(object.MeasureInitialState(), initial.size());

    const std::uint64_t deltas[] = {hero.title.dirtyBit(), hero.title.dirtyBit() | hero.weapon.dirtyBit(),
                                    hero.speed.dirtyBit()};
    double now = 0;
    for (std::uint64_t bits : deltas) {
        now += 1;
        hero.SetDirtyBits(bits);
        animator.SetDirtyBits(1);
        const std::size_t measured = object.MeasureDelta(now);
        net::NetworkWriter delta;
        ASSERT_TRUE(object.WriteDelta(delta, now)) << "measuring marked the delta as sent";
        EXPECT_EQ(measured, delta.size()) << "dirty bits " << bits;
    }

    net::SpawnMessage spawn;
    spawn.payload.assign(initial.bytes().begin(), initial.bytes().end());
    net::NetworkWriter written;
    net::MeasuringWriter measuring;
    net::WriteMessage(written, spawn);
    net::WriteMessage(measuring, spawn);
    EXPECT_EQ(measuring.size(), written.size());
}

TEST(Wire, DispatchSkipsBadMessagesAndServesTheRest) {
    TestRuntime t;
    net::MessageHandlers handlers;
    std::vector<std::string> scenes;
    handlers.Register<net::SceneMessage>([&](net::NetworkConnection&, net::SceneMessage& m) { scenes.push_back(m.sceneName); }, false);
    handlers.Register<net::ReadyMessage>([&](net::NetworkConnection&, net::ReadyMessage&) { scenes.push_back("ready"); }, true);
    net::NetworkConnection conn(5, "test", {});
    net::NetworkWriter early;
    net::WriteMessage(early, net::SceneMessage{"Early"});
    handlers.Dispatch(conn, early.bytes(), t->log(), nullptr, {});
    EXPECT_EQ(t.log.Count(LogLevel::Warning, "SceneMessage from connection 5 refused: the connection has not said hello"), 1);
    conn.SetHelloAccepted(true);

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

// Compared with fixed numbers rather than with another call, so a change to the hashing fails
// here. Peers that disagreed on an id would drop each other's messages as unknown.
TEST(Wire, MessageIdsFromNamesHaveTheirDocumentedValues) {
    // Worked out by hand from FORMAT.md: every peer must agree on them.
    EXPECT_EQ(net::MessageIdOf("EchoMessage"), 0x6F7B);
    EXPECT_EQ(net::MessageIdOf("EchoReplyMessage"), 0x432E);
}

}  // namespace
}  // namespace qs::test
