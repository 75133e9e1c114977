#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Engine {

// A vector whose first N elements live inside it: most of the game's lists (an event's handlers, a
// button's listeners) hold one or two entries, and a new object taking its first ones should not go to
// the heap. Past N it grows on the heap like std::vector and keeps that room until destroyed.
// Only what the engine uses: push_back, indexing, iteration, erase_if, clear.
template <class T, std::size_t N>
class SmallVector {
    static_assert(N > 0, "an inline capacity of at least one");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "the heap part comes from plain new");

public:
    SmallVector() noexcept = default;
    SmallVector(const SmallVector&) = delete;
    SmallVector& operator=(const SmallVector&) = delete;
    ~SmallVector() {
        clear();
        if (!Inline()) {
            ::operator delete(static_cast<void*>(_data));
        }
    }

    std::size_t size() const noexcept { return _size; }
    std::size_t capacity() const noexcept { return _capacity; }
    bool empty() const noexcept { return _size == 0; }

    T& operator[](std::size_t i) noexcept { return _data[i]; }
    const T& operator[](std::size_t i) const noexcept { return _data[i]; }
    T* begin() noexcept { return _data; }
    T* end() noexcept { return _data + _size; }
    const T* begin() const noexcept { return _data; }
    const T* end() const noexcept { return _data + _size; }

    void push_back(T&& value) {
        if (_size == _capacity) {
            Grow(2 * _capacity);
        }
        ::new (static_cast<void*>(_data + _size)) T(std::move(value));
        ++_size;
    }

    void clear() noexcept {
        std::destroy(begin(), end());
        _size = 0;
    }

    // Removes the elements for which `pred` holds, keeping the others in order; returns how many went.
    template <class Pred>
    std::size_t erase_if(Pred pred) {
        T* kept = std::remove_if(begin(), end(), pred);
        const auto removed = static_cast<std::size_t>(end() - kept);
        std::destroy(kept, end());
        _size -= removed;
        return removed;
    }

private:
    bool Inline() const noexcept { return _data == reinterpret_cast<const T*>(_inline); }

    void Grow(std::size_t capacity) {
        T* bigger = static_cast<T*>(::operator new(capacity * sizeof(T)));
        for (std::size_t i = 0; i < _size; ++i) {
            ::new (static_cast<void*>(bigger + i)) T(std::move(_data[i]));
            _data[i].~T();
        }
        if (!Inline()) {
            ::operator delete(static_cast<void*>(_data));
        }
        _data = bigger;
        _capacity = capacity;
    }

    alignas(T) unsigned char _inline[N * sizeof(T)];
    T* _data = reinterpret_cast<T*>(_inline);
    std::size_t _size = 0;
    std::size_t _capacity = N;
};

}  // namespace Engine
