/*
 * Loads box models by name and remembers each answer, failures included, so later calls for a name
 * touch neither disk nor log.
 */
#include "client/models/model_library.h"

#include "engine/runtime.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace qs::client {

ModelLibrary& ModelLibrary::Of(Runtime& runtime) { return runtime.Static<ModelLibrary>(); }

std::shared_ptr<const BoxModel> ModelLibrary::Get(Runtime& runtime, const std::string& name) {
    if (auto it = _models.find(name); it != _models.end()) return it->second;
    // The null entry is made before the checks, so each early return below leaves it behind and
    // the next call answers null from the map. A file repaired on disk is therefore not read again
    // by this library.
    auto& slot = _models[name];
    // Names come from content; only plain file names inside the models folder are read.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name.find("..") != std::string::npos) {
        runtime.log().Warning("Model name \"{}\" is not allowed", name);
        return nullptr;
    }
    const std::string path = runtime.assetsDir() + "/models/" + name + ".json";
    std::ifstream in(path);
    if (!in) {
        runtime.log().Warning("Model {} not found at {}", name, path);
        return nullptr;
    }
    // With exceptions off, bad JSON comes back as a discarded value.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) {
        runtime.log().Warning("Model {} is not valid JSON", path);
        return nullptr;
    }
    std::string error;
    slot = BoxModel::FromJson(j, error);
    if (!slot) runtime.log().Warning("Model {} rejected: {}", path, error);
    return slot;
}

}  // namespace qs::client
