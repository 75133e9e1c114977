#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/InlineFunction.h"
#include "engine/core/SmallVector.h"

namespace Engine {

// A multicast event. Handlers run in subscription order. A handler may subscribe or unsubscribe any
// handler (itself included) while the event is being raised: one unsubscribed meanwhile is not called
// any more; one added meanwhile is first called on the next raise. Raising allocates nothing, and neither
// do an event's first two subscriptions (they are kept inside it).
template <class... Args>
class Event {
public:
    using Handler = InlineFunction<void(Args...)>;
    using Id = uint64_t;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    Id Subscribe(Handler handler) {
        const Id id = _nextId++;
        // While raising, the running handlers must not move: newcomers wait beside the list.
        if (_raising > 0) {
            _added.push_back({id, std::move(handler), true});
        } else {
            _handlers.push_back({id, std::move(handler), true});
        }
        return id;
    }
    Id operator+=(Handler handler) { return Subscribe(std::move(handler)); }

    // Returns whether the handler was subscribed.
    bool Unsubscribe(Id id) {
        const auto drop = [id](auto& list) {
            for (auto& entry : list) {
                if (entry.id == id && entry.alive) {
                    entry.alive = false;
                    return true;
                }
            }
            return false;
        };
        if (!drop(_handlers) && !drop(_added)) {
            return false;
        }
        Compact();
        return true;
    }
    bool operator-=(Id id) { return Unsubscribe(id); }

    void Clear() {
        for (auto& entry : _handlers) {
            entry.alive = false;
        }
        _added.clear();
        Compact();
    }

    void Invoke(Args... args) {
        ++_raising;
        const size_t count = _handlers.size();
        for (size_t i = 0; i < count; ++i) {
            if (_handlers[i].alive) {
                _handlers[i].handler(args...);
            }
        }
        --_raising;
        Compact();
    }
    void operator()(Args... args) { Invoke(args...); }

    // Raises the event for the handlers subscribed so far, then drops them: an end-of-life event whose
    // listeners are done with the object. Handlers subscribed while it is raised stay, for the next raise
    // (the object may be taken up anew by one of the running handlers).
    void InvokeOnce(Args... args) {
        ++_raising;
        const size_t count = _handlers.size();
        for (size_t i = 0; i < count; ++i) {
            if (_handlers[i].alive) {
                _handlers[i].handler(args...);
            }
        }
        for (size_t i = 0; i < count; ++i) {
            _handlers[i].alive = false;
        }
        --_raising;
        Compact();
    }

    size_t Count() const {
        size_t n = 0;
        for (const auto& entry : _handlers) {
            n += entry.alive ? 1 : 0;
        }
        for (const auto& entry : _added) {
            n += entry.alive ? 1 : 0;
        }
        return n;
    }

private:
    static constexpr size_t InlineHandlers = 2;

    struct Entry {
        Id id;
        Handler handler;
        bool alive;
    };

    // Drops dead entries and takes in the newcomers, but never while a handler runs.
    void Compact() {
        if (_raising > 0) {
            return;
        }
        _handlers.erase_if([](const Entry& e) { return !e.alive; });
        for (auto& entry : _added) {
            if (entry.alive) {
                _handlers.push_back(std::move(entry));
            }
        }
        _added.clear();
    }

    SmallVector<Entry, InlineHandlers> _handlers;
    std::vector<Entry> _added;  // only while raising
    Id _nextId = 1;
    int _raising = 0;
};

}  // namespace Engine
