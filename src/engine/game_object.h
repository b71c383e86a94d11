// A named object in a scene: an active flag, a layer, a transform with parent and children, and
// the components that give it behaviour. Created through a Scene or a template, removed with
// Destroy (which takes effect at the end of the frame).
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "engine/transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace qs {

class Scene;
class Runtime;

class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    Scene& scene() const { return *_scene; }
    Runtime& runtime() const;

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    int layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }
    const std::string& tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool isDestroyed() const { return _destroyRequested; }
    // The asset id of the networked template this object was made from (0: none), stamped when
    // the template registry makes it, so renaming the object later changes nothing about it.
    std::uint32_t assetId() const { return _assetId; }

    template <class T, class... A>
    T& AddComponent(A&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    // While building, added components are not woken; EndBuild wakes and enables them all in
    // order, so a template can set every field before any lifecycle call sees the object.
    void BeginBuild() { _building = true; }
    void EndBuild();

private:
    friend class Scene;
    friend class Runtime;
    friend class Transform;
    friend class Component;
    friend class TemplateRegistry;

    void Attach(std::unique_ptr<Component> component);
    void RefreshActive();  // re-evaluates every component and child after an activity change

    Scene* _scene;
    std::string _name;
    std::string _tag;
    Transform _transform{*this};
    std::vector<std::unique_ptr<Component>> _components;
    int _layer = 0;
    std::uint32_t _assetId = 0;
    bool _activeSelf = true;
    bool _building = false;
    bool _destroyRequested = false;
};

// Marks an object (with its children) or a component for removal at the end of the frame, or
// after `delay` seconds of game time.
void Destroy(GameObject* object, float delay = 0);
void Destroy(Component* component);

template <class T, class... A>
T& GameObject::AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *owned;
    std::uint8_t callbacks = 0;
    // A class overrides a callback when the member found through it is not Component's own.
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) callbacks |= Component::UPDATE;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) callbacks |= Component::LATE_UPDATE;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) callbacks |= Component::FIXED_UPDATE;
    owned->_callbacks = callbacks;
    Attach(std::move(owned));
    return ref;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : _components)
        if (c->_destroyRequested == false)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : _components)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyRequested) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : _transform.children())
        if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy()) return out;
    auto own = GetComponents<T>();
    out.insert(out.end(), own.begin(), own.end());
    for (Transform* child : _transform.children()) {
        auto sub = child->gameObject().GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), sub.begin(), sub.end());
    }
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &_transform; t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return _gameObject->GetComponent<T>();
}

}  // namespace qs
