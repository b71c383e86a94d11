// Poses as the server sends them: quantised within their promised precision, entries with their
// documented bytes, malformed entries refused; over a lossy network a moving object still ends
// exactly where the server has it and then costs nothing, and a far object's poses come less often.
#include "net/core_messages.h"
#include "net/memory_transport.h"
#include "net/pose_codec.h"
#include "support/net_session.h"
#include "support/recording_transport.h"
#include "test_entities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

namespace qs::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Poses, PositionsAndRotationsTravelWithinTheirPrecision) {
    for (float x : {0.0f, 0.001f, -0.0019f, 12.3456f, -1000.5f, 4321.0987f, 30000.01f}) {
        const glm::vec3 p(x, -x / 3, 7.77f);
        const glm::vec3 back = net::PositionOf(net::QuantizePosition(p));
        EXPECT_LE(glm::length(back - p), std::sqrt(3.0f) * 0.5f / net::POSITION_STEPS_PER_METRE + 1e-3f * std::abs(x) * 1e-3f)
            << "at " << x << " m";
    }
    EXPECT_EQ(net::PositionOf(net::QuantizePosition({30, 2, -4})), glm::vec3(30, 2, -4)) << "grid points are exact";

    std::mt19937 rng(7);
    std::normal_distribution<float> n;
    float worst = 0;
    for (int i = 0; i < 20000; ++i) {
        const glm::quat q = glm::normalize(glm::quat(n(rng), n(rng), n(rng), n(rng)));
        const glm::quat back = net::RotationOf(net::PackRotation(q));
        const float angle = glm::degrees(2 * std::acos(std::min(1.0f, std::abs(glm::dot(q, back)))));
        worst = std::max(worst, angle);
        ASSERT_EQ(net::PackRotation(-q), net::PackRotation(q)) << "one rotation, one encoding";
    }
    EXPECT_LT(worst, 0.1f) << "degrees";
    EXPECT_LT(net::PackRotation(glm::quat(1, 0, 0, 0)) >> 38, 1u) << "38 bits";
}

// Prints `bytes` as a C++ list when QS_PRINT_GOLDEN is set (FORMAT.md has the command).
void PrintGolden(const char* name, std::span<const std::uint8_t> bytes) {
    if (!std::getenv("QS_PRINT_GOLDEN")) return;
    std::printf("%s:\n", name);
    for (auto b : bytes) std::printf("0x%02X, ", b);
    std::printf("\n");
}

TEST(Poses, EntriesHaveTheirDocumentedBytes) {
    net::PoseEntry whole;
    whole.netId = 300;
    whole.componentIndex = 1;
    whole.rateTier = 2;
    ASSERT_TRUE(net::Quantize({1.5f, -0.25f, 2}, glm::quat(1, 0, 0, 0), true, true, whole.pose));
    net::PoseEntry relative;
    relative.netId = 301;
    relative.baselineAge = 3;
    relative.pose.hasPosition = true;
    relative.pose.position = {64, 0, -1};  // a quarter of a metre along x, 4 mm back along z
    net::NetworkWriter w;
    net::WritePoseEntry(w, whole, 0);
    net::WritePoseEntry(w, relative, 300);
    PrintGolden("EntriesHaveTheirDocumentedBytes", w.bytes());
    const Bytes golden = {
        0x13,                          // position, rotation, whole, tier 2
        0xAC, 0x02,                    // net id 300 after 0
        0x01,                          // component 1
        0x80, 0x06, 0x7F, 0x80, 0x08,  // 384, -64, 512 steps of 1/256 m
        0x03, 0x20, 0x00, 0x02, 0x20,  // w left out (3); x, y, z at the middle of 0..4095 (2048)
        0x05,                          // position, relative
        0x01,                          // net id one after 300
        0x00,                          // component 0
        0x03,                          // on the pose of three batches back
        0x80, 0x01, 0x00, 0x01,        // +64, 0, -1 steps
    };
    EXPECT_EQ(Bytes(w.bytes().begin(), w.bytes().end()), golden);

    net::NetworkReader r(golden);
    net::PoseEntry a, b;
    ASSERT_TRUE(net::ReadPoseEntry(r, a, 0));
    ASSERT_TRUE(net::ReadPoseEntry(r, b, a.netId));
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(a.netId, 300u);
    EXPECT_EQ(a.rateTier, 2);
    EXPECT_EQ(a.pose, whole.pose);
    EXPECT_EQ(b.netId, 301u);
    EXPECT_EQ(b.baselineAge, 3);
    const net::QuantizedPose resolved = net::Resolve(whole.pose, b.pose);
    EXPECT_EQ(net::PositionOf(resolved.position), glm::vec3(1.75f, -0.25f, 2 - 1.0f / 256));
    EXPECT_EQ(resolved.rotation, whole.pose.rotation) << "what the entry leaves out is the baseline's";
    EXPECT_EQ(net::Difference(whole.pose, resolved), b.pose);
}

TEST(Poses, MalformedEntriesAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
        net::NetId previous;
        const char* error;
    };
    const Case cases[] = {
        {"unknown flag", {0x40, 0x01, 0x00}, 0, "pose entry with unknown flags"},
        {"net id 0", {0x00, 0x00, 0x00}, 0, "pose entries out of order"},
        {"net id running backwards", {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00}, 5, "pose entries out of order"},
        {"varint over 32 bits", {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}, 0, "varint longer than 32 bits"},
        {"relative without a baseline", {0x04, 0x01, 0x00, 0x00}, 0, "relative pose entry without a baseline"},
        {"rotation beyond 38 bits", {0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40}, 0, "rotation with bits beyond its components"},
        {"cut short", {0x01, 0x01, 0x00, 0x80}, 0, "message ends early"},
    };
    for (const Case& c : cases) {
        net::NetworkReader r(c.bytes);
        net::PoseEntry e;
        EXPECT_FALSE(net::ReadPoseEntry(r, e, c.previous)) << c.what;
        EXPECT_STREQ(r.error(), c.error) << c.what;
    }
}

// A host and one client whose received packets are kept; the client's player stands at the origin.
class PoseSession : public ::testing::Test {
protected:
    void SetUp() override {
        network = net::MemoryNetwork::Create();
        AddNetPeer(group, "host", network, HeroOptions());
        ASSERT_TRUE(ManagerOf(group[0]).StartHost());
        ASSERT_TRUE(group.StepUntil([&] { return ClientOf(group[0]).localPlayer() != nullptr; }, 30));
        recorder = std::make_shared<RecordingTransport>(network);
        client = &JoinNetPeer(group, "c1", recorder, HeroOptions());
        group.Step(30);
    }
    GameObject& SpawnCrate(glm::vec3 at) {
        Runtime& h = *group[0].runtime;
        GameObject* o = h.templates().Instantiate("Crate", h.scenes().Active(), at);
        o->GetComponent<net::NetworkTransform>()->sendInterval = 0.05f;
        EXPECT_TRUE(ServerOf(group[0]).Spawn(*o));
        return *o;
    }
    // Pose entries the client received for each net id, from packet `from` on.
    std::map<net::NetId, int> EntriesReceived(std::size_t from = 0) const {
        std::map<net::NetId, int> count;
        const auto& packets = recorder->received();
        for (std::size_t i = from; i < packets.size(); ++i) {
            net::NetworkReader frame(packets[i]);
            while (!frame.AtEnd() && frame.ok()) {
                const auto id = frame.ReadNumber<net::MessageId>();
                auto body = frame.ReadRaw(frame.ReadNumber<std::uint32_t>());
                if (id != net::PoseBatchMessage::ID) continue;
                net::NetworkReader r(body.subspan(2));
                net::PoseEntry e;
                for (net::NetId previous = 0; !r.AtEnd() && net::ReadPoseEntry(r, e, previous); previous = e.netId) ++count[e.netId];
            }
        }
        return count;
    }

    std::shared_ptr<net::MemoryNetwork> network;
    std::shared_ptr<RecordingTransport> recorder;
    RuntimeGroup group;
    TestRuntime* client = nullptr;
};

TEST_F(PoseSession, AMovingObjectEndsWhereTheServerHasItThroughLossAndThenCostsNothing) {
    network->settings().delayPolls = 2;
    network->settings().unreliableLoss = 0.5;  // of poses and of their acknowledgements alike
    GameObject& crate = SpawnCrate({0, 0, 0});
    const net::NetId id = crate.GetComponent<net::ReplicatedObject>()->netId();
    const glm::vec3 end(12.3456f, 1.5f, -3.21f);
    for (int i = 1; i <= 60; ++i) {
        const float t = static_cast<float>(i) / 60;
        crate.transform().SetPosition(t * end);
        crate.transform().SetRotation(glm::angleAxis(t * 3.0f, glm::normalize(glm::vec3(1, 2, 3))));
        group.Step();
    }
    auto copy = [&] { return ClientOf(*client).FindObject(id); };
    const glm::vec3 expected = net::PositionOf(net::QuantizePosition(end));
    ASSERT_TRUE(group.StepUntil([&] { return copy() && copy()->transform().position() == expected; }, 300));
    const float turnError = glm::degrees(2 * std::acos(std::min(1.0f, std::abs(glm::dot(copy()->transform().rotation(),
                                                                                          crate.transform().rotation())))));
    EXPECT_LT(turnError, 0.1f);

    group.Step(60);  // the last acknowledgement gets through
    const std::size_t before = recorder->received().size();
    group.Step(120);
    EXPECT_EQ(EntriesReceived(before).count(id), 0u) << "a pose the client surely holds is not sent again";
}

TEST_F(PoseSession, AFarObjectsPosesComeLessOften) {
    GameObject& near = SpawnCrate({2, 0, 0});
    GameObject& far = SpawnCrate({100, 0, 0});
    const std::size_t before = recorder->received().size();
    for (int i = 1; i <= 120; ++i) {
        near.transform().SetPosition({2, 0.01f * static_cast<float>(i), 0});
        far.transform().SetPosition({100, 0.01f * static_cast<float>(i), 0});
        group.Step();
    }
    const auto count = EntriesReceived(before);
    const int nearCount = count.at(near.GetComponent<net::ReplicatedObject>()->netId());
    const int farCount = count.at(far.GetComponent<net::ReplicatedObject>()->netId());
    EXPECT_NEAR(nearCount, 40, 2) << "every send interval (0.05 s) for two seconds";
    EXPECT_NEAR(farCount, 40 / 6, 2) << "100 m away: every 6 intervals";
}

}  // namespace
}  // namespace qs::test
