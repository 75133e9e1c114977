#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

#include "foundation/IPool.h"
#include "foundation/RingQueue.h"

namespace Tools {

// A first-in first-out pool of default-constructed items that it creates and owns; the items live as long
// as the pool. Return does not check whether the item is already idle: returning it twice queues it twice,
// and callers that care keep track themselves.
template <typename T>
class Pool : public IPool<T> {
public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    Pool(Pool&&) noexcept = default;
    Pool& operator=(Pool&&) noexcept = default;

    T* Get() override {
        if (_idle.empty()) {
            _owned.push_back(std::make_unique<T>());
            _idle.reserve(_owned.size());  // room for every item to come back
            _idle.push_back(_owned.back().get());
        }
        T* item = _idle.front();
        _idle.pop_front();
        return item;
    }

    void Return(T* item) override {
        if (item == nullptr) {
            throw std::invalid_argument("Pool::Return: null item");
        }
        _idle.push_back(item);
    }

    // Items created so far, idle or handed out.
    size_t CreatedCount() const { return _owned.size(); }
    // Entries waiting in the queue (an item returned twice counts twice).
    size_t IdleCount() const { return _idle.size(); }

private:
    std::vector<std::unique_ptr<T>> _owned;
    RingQueue<T*> _idle;
};

}  // namespace Tools
