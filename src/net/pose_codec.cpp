#include "net/pose_codec.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qs::net {
namespace {

constexpr std::uint8_t HAS_POSITION = 1, HAS_ROTATION = 2, RELATIVE = 4;
constexpr int TIER_SHIFT = 3;
constexpr std::uint8_t KNOWN_BITS = HAS_POSITION | HAS_ROTATION | RELATIVE | (MAX_RATE_TIER << TIER_SHIFT);
constexpr std::uint32_t ROTATION_MAX = (1u << ROTATION_BITS) - 1;
constexpr float SMALLEST_LIMIT = 0.70710678118f;  // 1/sqrt 2: no component but the largest is beyond
constexpr int ROTATION_BYTES = 5;                 // 2 + 3 * 12 bits, rounded up

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const glm::quat& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

std::uint32_t QuantizeUnit(float v) {
    const float t = (std::clamp(v, -SMALLEST_LIMIT, SMALLEST_LIMIT) / SMALLEST_LIMIT + 1.0f) * 0.5f;
    return static_cast<std::uint32_t>(std::lround(t * static_cast<float>(ROTATION_MAX)));
}
float UnitOf(std::uint32_t v) {
    return (static_cast<float>(v) / static_cast<float>(ROTATION_MAX) * 2.0f - 1.0f) * SMALLEST_LIMIT;
}

}  // namespace

std::int32_t QuantizeCoordinate(float metres) {
    constexpr double limit = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    const double steps = std::clamp(std::round(static_cast<double>(metres) * POSITION_STEPS_PER_METRE), -limit, limit);
    return static_cast<std::int32_t>(steps);
}

glm::ivec3 QuantizePosition(const glm::vec3& p) {
    return {QuantizeCoordinate(p.x), QuantizeCoordinate(p.y), QuantizeCoordinate(p.z)};
}

glm::vec3 PositionOf(const glm::ivec3& q) {
    return glm::vec3(static_cast<float>(static_cast<double>(q.x) / POSITION_STEPS_PER_METRE),
                     static_cast<float>(static_cast<double>(q.y) / POSITION_STEPS_PER_METRE),
                     static_cast<float>(static_cast<double>(q.z) / POSITION_STEPS_PER_METRE));
}

std::uint64_t PackRotation(const glm::quat& rotation) {
    glm::quat q = glm::normalize(rotation);
    const float c[4] = {q.x, q.y, q.z, q.w};
    int largest = 0;
    for (int i = 1; i < 4; ++i)
        if (std::abs(c[i]) > std::abs(c[largest])) largest = i;
    // q and -q are one rotation: the left-out component is made positive.
    const float sign = c[largest] < 0 ? -1.0f : 1.0f;
    std::uint64_t packed = static_cast<std::uint64_t>(largest);
    int shift = 2;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        packed |= static_cast<std::uint64_t>(QuantizeUnit(sign * c[i])) << shift;
        shift += ROTATION_BITS;
    }
    return packed;
}

glm::quat RotationOf(std::uint64_t packed) {
    const int largest = static_cast<int>(packed & 3);
    float c[4];
    float sum = 0;
    int shift = 2;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        c[i] = UnitOf(static_cast<std::uint32_t>((packed >> shift) & ROTATION_MAX));
        sum += c[i] * c[i];
        shift += ROTATION_BITS;
    }
    c[largest] = std::sqrt(std::max(0.0f, 1.0f - sum));
    return glm::normalize(glm::quat(c[3], c[0], c[1], c[2]));
}

bool Quantize(const glm::vec3& p, const glm::quat& q, bool position, bool rotation, QuantizedPose& out) {
    if ((position && !Finite(p)) || (rotation && (!Finite(q) || glm::length(q) < 1e-6f))) return false;
    out = {};
    out.hasPosition = position;
    out.hasRotation = rotation;
    if (position) out.position = QuantizePosition(p);
    if (rotation) out.rotation = PackRotation(q);
    return true;
}

void WriteVarint(NetworkWriter& w, std::uint32_t v) {
    while (v >= 0x80) {
        w.WriteNumber(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    w.WriteNumber(static_cast<std::uint8_t>(v));
}

std::uint32_t ReadVarint(NetworkReader& r) {
    std::uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        const auto byte = r.ReadNumber<std::uint8_t>();
        if (r.failed()) return 0;
        if (shift == 28 && byte > 0x0F) break;  // more than 32 bits
        v |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return v;
    }
    r.Fail("varint longer than 32 bits");
    return 0;
}

void WriteSignedVarint(NetworkWriter& w, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    WriteVarint(w, (u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u));
}

std::int32_t ReadSignedVarint(NetworkReader& r) {
    const std::uint32_t u = ReadVarint(r);
    return static_cast<std::int32_t>((u >> 1) ^ (0u - (u & 1)));
}

void WritePoseEntry(NetworkWriter& w, const PoseEntry& e, NetId previousNetId) {
    std::uint8_t head = static_cast<std::uint8_t>(std::min(e.rateTier, MAX_RATE_TIER) << TIER_SHIFT);
    if (e.pose.hasPosition) head |= HAS_POSITION;
    if (e.pose.hasRotation) head |= HAS_ROTATION;
    if (e.baselineAge) head |= RELATIVE;
    w.WriteNumber(head);
    WriteVarint(w, e.netId - previousNetId);
    w.WriteNumber(e.componentIndex);
    if (e.baselineAge) w.WriteNumber(e.baselineAge);
    if (e.pose.hasPosition)
        for (int i = 0; i < 3; ++i) WriteSignedVarint(w, e.pose.position[i]);
    if (e.pose.hasRotation)
        for (int i = 0; i < ROTATION_BYTES; ++i) w.WriteNumber(static_cast<std::uint8_t>(e.pose.rotation >> (8 * i)));
}

bool ReadPoseEntry(NetworkReader& r, PoseEntry& e, NetId previousNetId) {
    const auto head = r.ReadNumber<std::uint8_t>();
    if (head & ~KNOWN_BITS) r.Fail("pose entry with unknown flags");
    const std::uint32_t step = ReadVarint(r);
    e.netId = previousNetId + step;
    if (r.ok() && (e.netId < previousNetId || (step == 0 && previousNetId == 0))) r.Fail("pose entries out of order");
    e.componentIndex = r.ReadNumber<std::uint8_t>();
    e.rateTier = static_cast<std::uint8_t>((head >> TIER_SHIFT) & MAX_RATE_TIER);
    e.baselineAge = (head & RELATIVE) ? r.ReadNumber<std::uint8_t>() : 0;
    if ((head & RELATIVE) && e.baselineAge == 0) r.Fail("relative pose entry without a baseline");
    e.pose = {};
    e.pose.hasPosition = head & HAS_POSITION;
    e.pose.hasRotation = head & HAS_ROTATION;
    if (e.pose.hasPosition)
        for (int i = 0; i < 3; ++i) e.pose.position[i] = ReadSignedVarint(r);
    if (e.pose.hasRotation)
        for (int i = 0; i < ROTATION_BYTES; ++i)
            e.pose.rotation |= static_cast<std::uint64_t>(r.ReadNumber<std::uint8_t>()) << (8 * i);
    if (e.pose.rotation >> (2 + 3 * ROTATION_BITS)) r.Fail("rotation with bits beyond its components");
    return r.ok();
}

QuantizedPose Resolve(const QuantizedPose& baseline, const QuantizedPose& relative) {
    QuantizedPose out = baseline;
    if (relative.hasPosition) {
        out.hasPosition = true;
        // Wrapping arithmetic: a hostile difference cannot overflow into undefined behaviour.
        for (int i = 0; i < 3; ++i)
            out.position[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(baseline.position[i]) +
                                                         static_cast<std::uint32_t>(relative.position[i]));
    }
    if (relative.hasRotation) {
        out.hasRotation = true;
        out.rotation = relative.rotation;
    }
    return out;
}

QuantizedPose Difference(const QuantizedPose& baseline, const QuantizedPose& current) {
    QuantizedPose d;
    if (current.hasPosition && (!baseline.hasPosition || current.position != baseline.position)) {
        d.hasPosition = true;
        for (int i = 0; i < 3; ++i)
            d.position[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(current.position[i]) -
                                                       static_cast<std::uint32_t>(baseline.hasPosition ? baseline.position[i] : 0));
    }
    if (current.hasRotation && (!baseline.hasRotation || current.rotation != baseline.rotation)) {
        d.hasRotation = true;
        d.rotation = current.rotation;
    }
    return d;
}

}  // namespace qs::net
