// The contract of one ad provider: whether it can show an ad of a kind now, its start, and the
// two ways of showing. The selector (AdvertisingViewer) only ever talks to providers through it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qs::game {

class AdsManager {
public:
    enum class AdTypes : std::int32_t { Rewarded = 0, Skippable = 1 };

    // Suffix of the banner switch key: the active scene's name followed by it.
    static constexpr std::string_view BannerPrefix = "_Banner";

    virtual ~AdsManager() = default;

    virtual std::string Name() const = 0;
    virtual bool IsSupportAndReady(AdTypes adType) = 0;
    // Starts the provider; `callback` (may be empty) runs once it has started.
    virtual void Init(std::function<void()> callback) = 0;
    // A rewarded ad: `successCallback` when the reward was earned, `failCallback` on a failure
    // the provider reports.
    virtual void Show(std::function<void()> successCallback, std::function<void()> failCallback) = 0;
    // A skippable ad; `callback` when it is over.
    virtual void ShowSkipped(std::function<void()> callback) = 0;
};

constexpr std::string_view NameOf(AdsManager::AdTypes type) {
    return type == AdsManager::AdTypes::Rewarded ? "Rewarded" : type == AdsManager::AdTypes::Skippable ? "Skippable"
                                                                                                       : "Unknown";
}

// How the log writes a flag: as the game's log has always spelled it.
constexpr std::string_view BoolWord(bool value) { return value ? "True" : "False"; }

}  // namespace qs::game
