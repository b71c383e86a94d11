// A component that asks its application to quit from its Update on a given frame, as a menu's
// quit button would; counts the frames it saw.
#pragma once

#include "engine/app_lifecycle.h"
#include "engine/component.h"

namespace qs::test {

class QuitOnFrame : public Component {
public:
    explicit QuitOnFrame(int frame) : _frame(frame) {}
    void Update() override {
        if (++updates == _frame) AppLifecycle::Of(runtime()).Quit();
    }
    int updates = 0;

private:
    int _frame;
};

}  // namespace qs::test
