// The checks a call table's row makes before its method runs: one `Arg` per argument, in the
// method's order, each naming the argument and listing its tests, and any `Precondition` the
// target must meet. The dispatcher logs the first failure as
// "Command CmdPlaceVoxel dropped: argument amount out of range" and does not call the method.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cmath>
#include <cstddef>
#include <string>
#include <tuple>
#include <utility>

namespace qs::net {

// One test of one argument. `test` takes the value, or the target component and the value when
// the answer needs game context (a name the world's content catalogue must know).
template <class Test>
struct Check {
    const char* failure;  // what a failing value is, after "argument NAME " in the drop line
    Test test;
};
template <class Test>
Check(const char*, Test) -> Check<Test>;

// The tests of one argument; an argument the row leaves unchecked still gets its `Arg`, so the
// rows read in parameter order.
template <class... Checks>
struct Arg {
    explicit Arg(const char* argumentName, Checks... argumentChecks)
        : name(argumentName), checks(std::move(argumentChecks)...) {}
    const char* name;
    std::tuple<Checks...> checks;
};

// A state of the target the call needs; `test` takes the component, or the component and every
// argument when the state depends on how they go together (a damage that depends on the mode).
template <class Test>
struct Precondition {
    const char* failure;  // the whole reason in the drop line
    Test test;
};
template <class Test>
Precondition(const char*, Test) -> Precondition<Test>;

inline bool IsFinite(float v) { return std::isfinite(v); }
inline bool IsFinite(double v) { return std::isfinite(v); }
inline bool IsFinite(const glm::vec2& v) { return IsFinite(v.x) && IsFinite(v.y); }
inline bool IsFinite(const glm::vec3& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }
inline bool IsFinite(const glm::quat& q) { return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w); }

// No NaN or infinity in any component.
inline auto Finite() {
    return Check{"not finite", [](const auto& v) -> bool { return IsFinite(v); }};
}
// lowest <= value <= highest; a NaN fails.
template <class T>
auto InRange(T lowest, T highest) {
    return Check{"out of range", [=](const T& v) -> bool { return lowest <= v && v <= highest; }};
}
template <class T>
auto AtLeast(T lowest) {
    return Check{"out of range", [=](const T& v) -> bool { return lowest <= v; }};
}
template <class T>
auto AtMost(T highest) {
    return Check{"out of range", [=](const T& v) -> bool { return v <= highest; }};
}
// lowest < value.
template <class T>
auto Above(T lowest) {
    return Check{"out of range", [=](const T& v) -> bool { return lowest < v; }};
}
// Strings and byte arrays: at most `bytes` long.
inline auto MaxLength(std::size_t bytes) {
    return Check{"too long", [=](const auto& v) -> bool { return v.size() <= bytes; }};
}
inline auto NotEmpty() {
    return Check{"empty", [](const auto& v) -> bool { return !v.empty(); }};
}

}  // namespace qs::net
