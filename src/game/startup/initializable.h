// A service that needs one explicit initialisation call from the start-up holder.
#pragma once

#include "engine/component.h"

namespace qs::game {

class Initializable : public Component {
public:
    virtual void Init() = 0;
};

}  // namespace qs::game
