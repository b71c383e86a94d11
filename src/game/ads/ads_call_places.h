// Where the game asks for an advertisement. The values are fixed: callers and the remote
// configuration's switch keys name them.
#pragma once

#include <cstdint>
#include <string_view>

namespace qs::game {

enum class AdsCallPlaces : std::int32_t {
    Undefined = 0,     // no place; always allowed
    LoadingAd = 1,     // loading a saved world, rewarded
    willBeReborn = 2,  // respawn after death, rewarded
    NewGameAd = 3,     // hosting a new world, skippable
};

// The value's own name, as the remote configuration's switch keys spell it.
constexpr std::string_view NameOf(AdsCallPlaces place) {
    switch (place) {
        case AdsCallPlaces::Undefined: return "Undefined";
        case AdsCallPlaces::LoadingAd: return "LoadingAd";
        case AdsCallPlaces::willBeReborn: return "willBeReborn";
        case AdsCallPlaces::NewGameAd: return "NewGameAd";
    }
    return "Undefined";
}

}  // namespace qs::game
