// Scenes own game objects. One scene is active at a time; a second, persistent scene holds the
// objects marked to survive scene loads. Scenes are built by named builder functions, and a
// requested load happens at the end of the frame.
#pragma once

#include "engine/event.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs {

class GameObject;
class Runtime;
class Transform;

class Scene {
public:
    Scene(Runtime& runtime, std::string name) : _runtime(runtime), _name(std::move(name)) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return _name; }
    Runtime& runtime() const { return _runtime; }

    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    std::vector<GameObject*> RootObjects() const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return _objects; }
    // First object with that name (roots first, then all).
    GameObject* Find(const std::string& name) const;

private:
    friend class Runtime;
    friend class Transform;
    friend class SceneManager;
    std::unique_ptr<GameObject> Take(GameObject& object);
    void Adopt(std::unique_ptr<GameObject> object);

    Runtime& _runtime;
    std::string _name;
    std::vector<std::unique_ptr<GameObject>> _objects;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;
    explicit SceneManager(Runtime& runtime);
    ~SceneManager();

    void RegisterScene(const std::string& name, Builder builder);
    bool HasScene(const std::string& name) const { return _builders.count(name) != 0; }
    // Requests a load of `name`; it happens at the end of the current frame.
    void LoadScene(const std::string& name);
    bool IsLoadPending() const { return !_pending.empty(); }

    Scene& Active() { return *_active; }
    Scene& Persistent() { return *_persistent; }
    const std::string& ActiveName() const { return _active->name(); }
    // Keeps the root of `object` alive across scene loads.
    void DontDestroyOnLoad(GameObject& object);

    // Every object in the active and persistent scenes.
    template <class F>
    void ForEachObject(F&& f) const;
    GameObject* Find(const std::string& name) const;
    template <class T>
    T* FindObjectOfType() const;
    template <class T>
    std::vector<T*> FindObjectsOfType() const;

    Event<Scene&> sceneLoaded;

private:
    friend class Runtime;
    void PerformPendingLoad();
    void Shutdown();
    void ClearScene(Scene& scene);
    void DestroyScene(std::unique_ptr<Scene>& scene);

    Runtime& _runtime;
    std::map<std::string, Builder> _builders;
    std::unique_ptr<Scene> _active, _persistent;
    std::string _pending;
};

}  // namespace qs

#include "engine/game_object.h"

namespace qs {

template <class F>
void SceneManager::ForEachObject(F&& f) const {
    for (const Scene* s : {_active.get(), _persistent.get()})
        for (std::size_t i = 0; i < s->objects().size(); ++i) f(*s->objects()[i]);
}

template <class T>
T* SceneManager::FindObjectOfType() const {
    T* found = nullptr;
    ForEachObject([&](GameObject& o) {
        if (!found && o.activeInHierarchy() && !o.isDestroyed()) found = o.GetComponent<T>();
    });
    return found;
}

template <class T>
std::vector<T*> SceneManager::FindObjectsOfType() const {
    std::vector<T*> out;
    ForEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy() || o.isDestroyed()) return;
        for (T* c : o.GetComponents<T>()) out.push_back(c);
    });
    return out;
}

}  // namespace qs
