// Box models by name from assets/models/<name>.json, each read once per runtime. A file that is
// missing or malformed is logged once and answers null, so the object is simply not drawn.
#pragma once

#include "engine/render/box_model.h"

#include <map>
#include <memory>
#include <string>

namespace qs {
class Runtime;
}

namespace qs::client {

class ModelLibrary {
public:
    static ModelLibrary& Of(Runtime& runtime);
    std::shared_ptr<const BoxModel> Get(Runtime& runtime, const std::string& name);

private:
    std::map<std::string, std::shared_ptr<const BoxModel>> _models;
};

}  // namespace qs::client
