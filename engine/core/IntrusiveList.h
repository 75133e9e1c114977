#pragma once

#include <cstddef>

namespace Engine {

// A node that can sit in one IntrusiveList at a time and unlink itself from wherever it is.
// Lets waiting coroutines queue up without any allocation.
class IntrusiveNode {
public:
    IntrusiveNode() = default;
    IntrusiveNode(const IntrusiveNode&) = delete;
    IntrusiveNode& operator=(const IntrusiveNode&) = delete;
    ~IntrusiveNode() { Unlink(); }

    bool IsLinked() const { return _next != nullptr; }
    void Unlink() {
        if (_next != nullptr) {
            _prev->_next = _next;
            _next->_prev = _prev;
            _prev = _next = nullptr;
        }
    }

private:
    friend class IntrusiveListBase;
    IntrusiveNode* _prev = nullptr;
    IntrusiveNode* _next = nullptr;
};

class IntrusiveListBase {
public:
    IntrusiveListBase() { _head._prev = _head._next = &_head; }
    IntrusiveListBase(const IntrusiveListBase&) = delete;
    IntrusiveListBase& operator=(const IntrusiveListBase&) = delete;
    ~IntrusiveListBase() {
        while (!Empty()) {
            _head._next->Unlink();
        }
        _head._prev = _head._next = nullptr;
    }

    bool Empty() const { return _head._next == &_head; }

    // Walks the list: for diagnostics and tests, not for per-frame use.
    std::size_t Size() const {
        std::size_t n = 0;
        for (const IntrusiveNode* node = _head._next; node != &_head; node = node->_next) {
            ++n;
        }
        return n;
    }

    void PushBack(IntrusiveNode& node) {
        node.Unlink();
        node._prev = _head._prev;
        node._next = &_head;
        _head._prev->_next = &node;
        _head._prev = &node;
    }

    IntrusiveNode* PopFrontNode() {
        if (Empty()) {
            return nullptr;
        }
        IntrusiveNode* node = _head._next;
        node->Unlink();
        return node;
    }

    // Moves every node of `other` to the end of this list, keeping their order.
    void SpliceBack(IntrusiveListBase& other) {
        if (other.Empty()) {
            return;
        }
        IntrusiveNode* first = other._head._next;
        IntrusiveNode* last = other._head._prev;
        other._head._prev = other._head._next = &other._head;
        first->_prev = _head._prev;
        last->_next = &_head;
        _head._prev->_next = first;
        _head._prev = last;
    }

private:
    IntrusiveNode _head;
};

// Typed view: T derives from IntrusiveNode.
template <class T>
class IntrusiveList : public IntrusiveListBase {
public:
    void PushBack(T& node) { IntrusiveListBase::PushBack(static_cast<IntrusiveNode&>(node)); }
    T* PopFront() { return static_cast<T*>(PopFrontNode()); }
};

}  // namespace Engine
