// Posts to the runtime's one main-thread queue (Runtime::Post) on behalf of an owner that may go
// away before what it posted has run, such as an SDK provider whose threads report late: what
// the scope posted and has not run yet is dropped when the scope is destroyed. Post is
// thread-safe; the scope itself is made and destroyed on the main thread.
#pragma once

#include "engine/runtime.h"

#include <functional>
#include <memory>

namespace qs {

class PostScope {
public:
    explicit PostScope(Runtime& runtime) : _runtime(runtime), _alive(std::make_shared<char>()), _token(_alive) {}
    PostScope(const PostScope&) = delete;
    PostScope& operator=(const PostScope&) = delete;

    Runtime& runtime() const { return _runtime; }
    void Post(std::function<void()> action) {
        _runtime.Post([token = _token, action = std::move(action)] {
            // Checked on the main thread, where the scope also dies: no race between the two.
            if (!token.expired()) action();
        });
    }

private:
    Runtime& _runtime;
    std::shared_ptr<char> _alive;
    const std::weak_ptr<char> _token;  // copied from other threads, never written after construction
};

}  // namespace qs
