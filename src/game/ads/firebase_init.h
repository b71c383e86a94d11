// Starts the analytics SDK: checks its dependencies and, once they are available, switches
// collection on. The game sends no events of its own. Where the dependencies are unavailable the
// check is repeated after a pause that grows from seconds to minutes, not at once: a machine
// without the service must not spend a core on asking.
#pragma once

#include "game/ads/analytics_sdk.h"
#include "engine/post_scope.h"
#include "game/startup/initializable.h"

#include <memory>

namespace qs::game {

class FirebaseInit : public Initializable {
public:
    static constexpr float FIRST_RETRY_PAUSE = 2;  // seconds after the first unavailable answer
    static constexpr float MAX_RETRY_PAUSE = 300;  // seconds; the pause doubles up to this

    // The running instance; without one, made on a new object "AnalyticsFirebase" and initialised.
    static FirebaseInit& Instance(Runtime& runtime);

    void Init() override;
    void OnDestroy() override;

    int checksStarted() const { return _checks; }
    bool collecting() const { return _collecting; }
    float nextPause() const { return _pause; }

private:
    void Check();
    void OnChecked(DependencyStatus status);

    std::unique_ptr<PostScope> _mainThread;
    int _checks = 0;
    bool _off = false;  // nothing configured: never checked
    bool _collecting = false;
    float _pause = FIRST_RETRY_PAUSE;
    std::shared_ptr<bool> _life = std::make_shared<bool>(true);
    std::unique_ptr<AnalyticsSdk> _sdk;  // last: its threads stop first
};

}  // namespace qs::game
