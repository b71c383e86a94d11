// The compact encoding of the poses a server sends its clients (FORMAT.md, "Poses"): positions
// on a grid of 1/256 m, rotations as their three smallest quaternion components in 12 bits each,
// and one entry of a pose batch, which gives a pose whole or relative to a baseline the receiver
// acknowledged holding.
#pragma once

#include "net/network_reader.h"
#include "net/network_writer.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace qs::net {

inline constexpr float POSITION_STEPS_PER_METRE = 256;  // a position is off by at most 2 mm
inline constexpr int ROTATION_BITS = 12;                // per component; a rotation is off by under 0.1 degree

// A pose as it travels. Only the parts a transform synchronises are there.
struct QuantizedPose {
    bool hasPosition = false, hasRotation = false;
    glm::ivec3 position{0};      // in steps of 1 / POSITION_STEPS_PER_METRE
    std::uint64_t rotation = 0;  // the packed smallest three (PackRotation)
    bool operator==(const QuantizedPose&) const = default;
};

std::int32_t QuantizeCoordinate(float metres);
glm::ivec3 QuantizePosition(const glm::vec3& p);
glm::vec3 PositionOf(const glm::ivec3& q);
// 2 bits: which component was left out (the largest, made positive), then the other three in
// order, each mapped from [-1/sqrt 2, 1/sqrt 2] onto 0..4095: 38 bits in all.
std::uint64_t PackRotation(const glm::quat& q);
glm::quat RotationOf(std::uint64_t packed);
// False when `p` or `q` is not finite (nothing of such a pose is sent).
bool Quantize(const glm::vec3& p, const glm::quat& q, bool position, bool rotation, QuantizedPose& out);

// Unsigned LEB128, and signed values zigzagged into it.
void WriteVarint(NetworkWriter& w, std::uint32_t v);
std::uint32_t ReadVarint(NetworkReader& r);
void WriteSignedVarint(NetworkWriter& w, std::int32_t v);
std::int32_t ReadSignedVarint(NetworkReader& r);

// One entry of a pose batch. `baselineAge` 0: the pose is whole; else the pose is the one the
// receiver held from the batch that many sequence numbers back, with the parts given here replaced
// (a position as the difference from the baseline's).
struct PoseEntry {
    NetId netId = 0;
    std::uint8_t componentIndex = 0;
    std::uint8_t rateTier = 0;  // 0..7: the pose comes every (1 + tier) send intervals
    std::uint8_t baselineAge = 0;
    QuantizedPose pose;  // whole: the pose; relative: only the parts that differ from the baseline
};
inline constexpr std::uint8_t MAX_RATE_TIER = 7;

// Entries go in ascending (netId, componentIndex) order; each net id is written as the
// difference from the previous entry's.
void WritePoseEntry(NetworkWriter& w, const PoseEntry& e, NetId previousNetId);
// False (with the reader failed) when the entry is malformed.
bool ReadPoseEntry(NetworkReader& r, PoseEntry& e, NetId previousNetId);
// The whole pose `relative` describes over `baseline` (its position relative to the baseline's).
QuantizedPose Resolve(const QuantizedPose& baseline, const QuantizedPose& relative);
// What a relative entry carries for `current` over `baseline`: the parts that differ.
QuantizedPose Difference(const QuantizedPose& baseline, const QuantizedPose& current);

// Sequence numbers wrap: `a` is newer than `b` when it is less than half the range ahead.
inline bool SequenceNewer(std::uint16_t a, std::uint16_t b) { return static_cast<std::int16_t>(a - b) > 0; }

}  // namespace qs::net
