// A test runtime whose ad and analytics glue stands on the scriptable SDKs: the system language,
// the network and the remote switches are the test's to set, and the SDKs a provider makes are
// kept reachable for scripting and for reading what happened.
#pragma once

#include "game/ads/ads_services.h"
#include "game/startup/config_loader.h"
#include "support/runtime_fixture.h"
#include "support/scripted_ads.h"

#include <map>
#include <string>

namespace qs::test {

struct AdsFixture {
    explicit AdsFixture(std::string systemLanguage = "English") : language(std::move(systemLanguage)) {
        game::AdsServices& s = game::AdsServices::Of(*rt);
        s.systemLanguage = [this] { return this->language; };
        s.hasNetwork = [this] { return network; };
        s.makeMobileAdsSdk = [this](Runtime& r) {
            auto sdk = std::make_unique<ScriptedMobileAdsSdk>(r);
            if (scriptMobile) scriptMobile(*sdk);
            mobile = sdk.get();
            return sdk;
        };
        s.makeVideoAdsSdk = [this](Runtime& r) {
            auto sdk = std::make_unique<ScriptedVideoAdsSdk>(r);
            if (scriptVideo) scriptVideo(*sdk);
            video = sdk.get();
            return sdk;
        };
        s.makeAnalyticsSdk = [this](Runtime& r) {
            auto sdk = std::make_unique<ScriptedAnalyticsSdk>(r);
            if (scriptAnalytics) scriptAnalytics(*sdk);
            analytics = sdk.get();
            return sdk;
        };
    }
    // A remote configuration entry, by the name its consumers look up (suffixes added here),
    // stored as a downloaded document would be.
    void SetRemote(const std::string& name, const std::string& value) {
        const std::string key = name + game::ConfigLoader::GAME_PREFIX + game::ConfigLoader::PLATFORM_PREFIX;
        game::ConfigLoader::SaveConfigData(*rt, "<Config><Ads><" + key + ">" + value + "</" + key + "></Ads></Config>");
    }
    // Steps whole seconds of game and real time.
    void StepSeconds(double seconds, double dt = FRAME) { rt.Step(static_cast<int>(seconds / dt + 0.5), dt); }

    std::string language;
    bool network = true;
    std::function<void(ScriptedMobileAdsSdk&)> scriptMobile;
    std::function<void(ScriptedVideoAdsSdk&)> scriptVideo;
    std::function<void(ScriptedAnalyticsSdk&)> scriptAnalytics;
    ScriptedMobileAdsSdk* mobile = nullptr;
    ScriptedVideoAdsSdk* video = nullptr;
    ScriptedAnalyticsSdk* analytics = nullptr;
    TestRuntime rt;  // last: it goes first, with the providers and SDKs on it
};

}  // namespace qs::test
