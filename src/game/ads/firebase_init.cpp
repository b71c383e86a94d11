#include "game/ads/firebase_init.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/ads/ads_services.h"
#include "game/startup/coroutine_container.h"

#include <algorithm>

namespace qs::game {
namespace {

struct FirebaseInitStatics {
    Handle<FirebaseInit> _firebaseInit;
};

}  // namespace

FirebaseInit& FirebaseInit::Instance(Runtime& runtime) {
    auto& statics = runtime.Static<FirebaseInitStatics>();
    if (FirebaseInit* f = statics._firebaseInit.Get(); f && !f->isDestroyed()) return *f;
    auto& created = runtime.scenes().Active().CreateObject("AnalyticsFirebase").AddComponent<FirebaseInit>();
    // Stored before Init runs, so Init finds the handle set and leaves it alone.
    statics._firebaseInit = &created;
    created.Init();
    return created;
}

void FirebaseInit::Init() {
    if (_mainThread || _off) return;  // started already: one chain of checks per service
    auto& statics = runtime().Static<FirebaseInitStatics>();
    if (!statics._firebaseInit) statics._firebaseInit = this;
    if (!AdsServices::Of(runtime()).AnalyticsConfigured()) {
        _off = true;
        runtime().log().Info("Analytics is off: no measurement id and API secret are configured (--analytics-id, "
                             "--analytics-secret)");
        return;
    }
    if (!_mainThread) _mainThread = std::make_unique<PostScope>(runtime());
    if (!_sdk) _sdk = AdsServices::Of(runtime()).MakeAnalyticsSdk(runtime());
    Check();
}

void FirebaseInit::OnDestroy() {
    // The SDK goes first because its callbacks use the dispatcher.
    _sdk.reset();
    _mainThread.reset();
}

void FirebaseInit::Check() {
    // A delayed check can still arrive after OnDestroy has released the SDK.
    if (!_sdk) return;
    ++_checks;
    _sdk->CheckAndFixDependenciesAsync([this](DependencyStatus status) {
        if (status == DependencyStatus::Available) {
            _sdk->SetAnalyticsCollectionEnabled(true);
            _mainThread->Post([this] { _collecting = true; });
            return;
        }
        _mainThread->Post([this, status] { OnChecked(status); });
    });
}

void FirebaseInit::OnChecked(DependencyStatus status) {
    // Taken before the doubling: the waits run 2, 4, 8 and so on to 256, then stay at 300 because
    // 512 is capped.
    const float pause = _pause;
    _pause = std::min(_pause * 2, MAX_RETRY_PAUSE);
    runtime().log().Info("FirebaseInit: analytics unavailable (status {}); checking again in {} s",
                         static_cast<int>(status), pause);
    std::weak_ptr<bool> life = _life;
    Runtime::Scope scope(runtime());
    CoroutineContainer::DelayAction(pause, [this, life] {
        if (!life.expired()) Check();
    });
}

}  // namespace qs::game
