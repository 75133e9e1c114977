#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Tools {

// A first-in first-out queue in one block that is reused as items come and go: a std::deque frees and
// takes blocks as its items move along, so a pool cycling its copies would allocate all the time.
// Grows (doubling) only when more items wait at once than ever before.
template <typename T>
class RingQueue {
public:
    bool empty() const { return _count == 0; }
    size_t size() const { return _count; }
    size_t capacity() const { return _slots.size(); }

    const T& front() const { return _slots[_head]; }
    void pop_front() {
        _head = (_head + 1) % _slots.size();
        --_count;
    }
    void push_back(const T& item) {
        if (_count == _slots.size()) {
            reserve(std::max<size_t>(8, 2 * _slots.size()));
        }
        _slots[(_head + _count) % _slots.size()] = item;
        ++_count;
    }
    bool contains(const T& item) const {
        for (size_t i = 0; i < _count; ++i) {
            if (_slots[(_head + i) % _slots.size()] == item) {
                return true;
            }
        }
        return false;
    }
    // Room for `count` waiting items.
    void reserve(size_t count) {
        if (count <= _slots.size()) {
            return;
        }
        std::vector<T> slots(count);
        for (size_t i = 0; i < _count; ++i) {
            slots[i] = _slots[(_head + i) % _slots.size()];
        }
        _slots.swap(slots);
        _head = 0;
    }

private:
    std::vector<T> _slots;
    size_t _head = 0;
    size_t _count = 0;
};

}  // namespace Tools
