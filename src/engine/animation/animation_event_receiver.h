// Mixin for components that handle animation events: they name their handlers once, and the
// animator on the same object calls the one whose name a clip marks, e.g. "AttackHitEvent".
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace qs {

class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    // True when this component has a handler of that name (and ran it).
    bool ReceiveAnimationEvent(std::string_view name) {
        auto it = _handlers.find(name);
        if (it == _handlers.end()) return false;
        it->second();
        return true;
    }

protected:
    void AddAnimationEvent(std::string name, std::function<void()> handler) {
        _handlers[std::move(name)] = std::move(handler);
    }

private:
    std::map<std::string, std::function<void()>, std::less<>> _handlers;
};

}  // namespace qs
