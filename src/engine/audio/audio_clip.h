// A sound by name: the client resolves the name to a file under assets/sounds and plays it;
// headless processes only keep the state.
#pragma once

#include <memory>
#include <string>

namespace qs {

struct AudioClip {
    std::string name;    // file stem under assets/sounds, e.g. "ambience_jungle"
    float length = 0;    // seconds, when known; 0 when not
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

inline AudioClipRef MakeClip(std::string name, float length = 0) {
    return std::make_shared<const AudioClip>(AudioClip{std::move(name), length});
}

}  // namespace qs
