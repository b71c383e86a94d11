// The persistent start-up holder: keeps its object (and the services on it) across scene loads
// and initialises each configured service once, in list order, on its first frame.
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "game/startup/initializable.h"

#include <vector>

namespace qs::game {

class DontDestroyOnLoad : public Component {
public:
    void Start() override;

    std::vector<Handle<Initializable>> initializableItems;
};

}  // namespace qs::game
