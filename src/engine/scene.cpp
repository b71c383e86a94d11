#include "engine/scene.h"

#include "engine/runtime.h"

#include <algorithm>

namespace qs {

Scene::~Scene() {
    // Unlink the tree first so no transform reaches a sibling that is already gone.
    for (auto& o : _objects) {
        o->transform()._parent = nullptr;
        o->transform()._children.clear();
    }
    _objects.clear();
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    _objects.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    GameObject& o = *_objects.back();
    if (parent) o.transform().SetParent(parent, false);
    return o;
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> out;
    for (const auto& o : _objects)
        if (!o->transform().parent()) out.push_back(o.get());
    return out;
}

GameObject* Scene::Find(const std::string& name) const {
    for (const auto& o : _objects)
        if (!o->transform().parent() && o->name() == name && !o->isDestroyed()) return o.get();
    for (const auto& o : _objects)
        if (o->name() == name && !o->isDestroyed()) return o.get();
    return nullptr;
}

std::unique_ptr<GameObject> Scene::Take(GameObject& object) {
    auto it = std::find_if(_objects.begin(), _objects.end(), [&](const auto& p) { return p.get() == &object; });
    if (it == _objects.end()) return nullptr;
    auto owned = std::move(*it);
    _objects.erase(it);
    return owned;
}

void Scene::Adopt(std::unique_ptr<GameObject> object) {
    if (!object) return;
    object->_scene = this;
    _objects.push_back(std::move(object));
}

SceneManager::SceneManager(Runtime& runtime)
    : _runtime(runtime),
      _active(std::make_unique<Scene>(runtime, "")),
      _persistent(std::make_unique<Scene>(runtime, "DontDestroyOnLoad")) {}

SceneManager::~SceneManager() { Shutdown(); }

void SceneManager::Shutdown() {
    // Objects go while both scenes still exist, so OnDestroy may look at either.
    ClearScene(*_active);
    ClearScene(*_persistent);
}

void SceneManager::ClearScene(Scene& scene) {
    for (int round = 0; round < 4 && !scene.objects().empty(); ++round)
        for (GameObject* root : scene.RootObjects()) _runtime.DestroyNow(*root);
}

void SceneManager::RegisterScene(const std::string& name, Builder builder) { _builders[name] = std::move(builder); }

void SceneManager::LoadScene(const std::string& name) { _pending = name; }

void SceneManager::DontDestroyOnLoad(GameObject& object) {
    GameObject& root = object.transform().root()->gameObject();
    if (&root.scene() == _persistent.get()) return;
    std::vector<Transform*> stack{&root.transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        _persistent->Adopt(t->gameObject().scene().Take(t->gameObject()));
        for (Transform* c : t->children()) stack.push_back(c);
    }
}

GameObject* SceneManager::Find(const std::string& name) const {
    if (auto* o = _active->Find(name)) return o;
    return _persistent->Find(name);
}

void SceneManager::DestroyScene(std::unique_ptr<Scene>& scene) {
    if (!scene) return;
    ClearScene(*scene);
    scene.reset();
}

void SceneManager::PerformPendingLoad() {
    if (_pending.empty()) return;
    std::string name = std::exchange(_pending, {});
    DestroyScene(_active);
    _active = std::make_unique<Scene>(_runtime, name);
    auto it = _builders.find(name);
    if (it != _builders.end()) {
        try {
            it->second(*_active);
        } catch (const std::exception& e) {
            _runtime.log().Error("Building scene {} failed: {}", name, e.what());
        }
    } else {
        _runtime.log().Warning("Scene {} has no builder and loads empty", name);
    }
    sceneLoaded(*_active);
}

}  // namespace qs
