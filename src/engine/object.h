// Base of everything that can be destroyed (game objects, components) and the weak handle that
// refers to it: a handle reads as empty once its object is gone, so "the target was destroyed"
// is a null check, never a dangling pointer.
#pragma once

#include <memory>
#include <string>

namespace qs {

class Object {
public:
    Object() : _life(std::make_shared<Object*>(this)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { *_life = nullptr; }

    // Shared cell that points at this object until it is deleted.
    const std::shared_ptr<Object*>& LifeCell() const { return _life; }

private:
    std::shared_ptr<Object*> _life;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) {
        if (object) {
            _cell = static_cast<const Object*>(object)->LifeCell();
            _raw = object;
        }
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Handle(const Handle<U>& other) : _cell(other.Cell()), _raw(other.Get()) {}

    T* Get() const { return _cell && *_cell ? _raw : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }
    void Reset() {
        _cell.reset();
        _raw = nullptr;
    }
    const std::shared_ptr<Object*>& Cell() const { return _cell; }

private:
    std::shared_ptr<Object*> _cell;
    T* _raw = nullptr;
};

}  // namespace qs
