// Multicast event whose handler list is replaced by an atomic compare-and-swap, so subscribing
// and unsubscribing are safe while another thread raises it and while a handler unsubscribes
// itself during the call.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qs {

using SubscriptionId = std::uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : _handlers(std::make_shared<const List>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    SubscriptionId Subscribe(Handler handler) {
        // fetch_add returns the value before the addition, so the first id is 1, the next 2, and
        // counting never starts at 0.
        SubscriptionId id = _nextId.fetch_add(1) + 1;
        Mutate([&](List& list) { list.push_back({id, std::move(handler)}); });
        return id;
    }
    void Unsubscribe(SubscriptionId id) {
        Mutate([&](List& list) { std::erase_if(list, [id](const Entry& e) { return e.id == id; }); });
    }
    void Clear() {
        Mutate([](List& list) { list.clear(); });
    }
    bool Empty() const { return _handlers.load()->empty(); }
    std::size_t Count() const { return _handlers.load()->size(); }

    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }
    void Invoke(Args... args) const {
        // The shared pointer keeps this list alive and unchanged for the whole call: a handler
        // removed meanwhile is still called this time, and one added meanwhile waits for the next
        // call.
        auto snapshot = _handlers.load();
        // The arguments go in as plain lvalues, not forwarded, so one handler cannot move from
        // them before the next one runs.
        for (const auto& e : *snapshot) e.handler(args...);
    }

private:
    struct Entry {
        SubscriptionId id;
        Handler handler;
    };
    using List = std::vector<Entry>;

    template <class F>
    void Mutate(F&& change) {
        auto current = _handlers.load();
        for (;;) {
            auto next = std::make_shared<List>(*current);
            change(*next);
            std::shared_ptr<const List> replacement = std::move(next);
            // On failure, current is reloaded with the list now in place, so the next pass copies
            // that one; the weak form may also fail without cause, which the loop absorbs.
            if (_handlers.compare_exchange_weak(current, replacement)) return;
        }
    }

    std::atomic<std::shared_ptr<const List>> _handlers;
    std::atomic<SubscriptionId> _nextId{0};
};

}  // namespace qs
