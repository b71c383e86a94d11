/*
 * Keeps an object's active state and its components in step: SetActive and EndBuild change a flag,
 * then RefreshActive hands the components, here and down the children, to the runtime to
 * re-evaluate. Removal is only requested here, through the runtime.
 */
#include "engine/game_object.h"

#include "engine/runtime.h"
#include "engine/scene.h"

namespace qs {

GameObject::GameObject(Scene& scene, std::string name) : _scene(&scene), _name(std::move(name)) {}

GameObject::~GameObject() {
    // Components go first, while the object (and its transform) they may look at still exists.
    _components.clear();
}

Runtime& GameObject::runtime() const { return _scene->runtime(); }

bool GameObject::activeInHierarchy() const {
    // One inactive or still building object anywhere up the chain makes everything below it
    // inactive.
    for (const Transform* t = &_transform; t; t = t->parent())
        if (!t->_owner->_activeSelf || t->_owner->_building) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    RefreshActive();
}

void GameObject::EndBuild() {
    if (!_building) return;
    _building = false;
    RefreshActive();
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    // The back pointer and the ownership are set before the runtime evaluates the component, since
    // that may run callbacks that look up its object.
    c._gameObject = this;
    _components.push_back(std::move(component));
    runtime().UpdateComponentState(c);
}

void GameObject::RefreshActive() {
    // Indexes, not iterators: a callback may add components or children.
    for (std::size_t i = 0; i < _components.size(); ++i) runtime().UpdateComponentState(*_components[i]);
    // Works on a copy of the child list, so a callback that adds or moves children does not
    // disturb the walk.
    auto children = _transform.children();
    for (Transform* child : children) child->gameObject().RefreshActive();
}

void Destroy(GameObject* object, float delay) {
    if (!object) return;
    object->runtime().RequestDestroy(*object, delay);
}

void Destroy(Component* component) {
    if (!component) return;
    component->runtime().RequestDestroy(*component);
}

}  // namespace qs
