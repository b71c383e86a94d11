// Shows the localised text of a key in the Text on the same object, and follows language changes.
#pragma once

#include "engine/component.h"
#include "engine/event.h"

#include <string>

namespace qs::ui {

class LocalizedText : public Component {
public:
    std::string key;

    void OnEnable() override;
    void Start() override { Refresh(); }  // the key is usually set after the component is added
    void OnDisable() override;
    void Refresh();

private:
    SubscriptionId _subscription = 0;
};

}  // namespace qs::ui
