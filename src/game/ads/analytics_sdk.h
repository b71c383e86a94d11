// Our interface to the analytics SDK: the two calls the game makes. The dependency check
// finishes on an SDK thread.
#pragma once

#include <cstdint>
#include <functional>

namespace qs::game {

enum class DependencyStatus : std::int32_t {
    Available = 0,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableOther,
};

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    // `onDone` runs once, on an SDK thread.
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onDone) = 0;
    virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
};

}  // namespace qs::game
