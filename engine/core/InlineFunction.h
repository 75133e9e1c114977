#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace Engine {

template <class Signature, std::size_t Capacity = 48>
class InlineFunction;

namespace detail {
template <class T>
struct IsInlineFunction : std::false_type {};
template <class S, std::size_t N>
struct IsInlineFunction<InlineFunction<S, N>> : std::true_type {};
}  // namespace detail

// A copyable callable wrapper like std::function, with room for a closure of `Capacity` bytes inside it:
// the standard one keeps only two pointers' worth in place and goes to the heap beyond that, and the game's
// handlers and tween callbacks (a pointer or two, a token, a position) are made at every spawn, tap and
// step. A closure that does not fit (or needs a stricter alignment) still works, from the heap: the
// allocation tests name such a place by its caller; IsInline() tells it apart.
template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
    static_assert(Capacity >= sizeof(void*), "room for at least the pointer to a callable kept on the heap");

public:
    InlineFunction() noexcept = default;
    InlineFunction(std::nullptr_t) noexcept {}

    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!detail::IsInlineFunction<D>::value && std::is_invocable_r_v<R, D&, Args...>>>
    InlineFunction(F&& f) {  // NOLINT(google-explicit-constructor): stands in for std::function
        static_assert(std::is_copy_constructible_v<D>, "an InlineFunction is copyable: its callable must be too");
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D>) {
            if (f == nullptr) {
                return;
            }
        }
        if constexpr (IsStdFunction<D>::value) {
            if (!f) {
                return;
            }
        }
        if constexpr (FitsInline<D>()) {
            ::new (static_cast<void*>(_storage)) D(std::forward<F>(f));
            _ops = &InlineOps<D>::ops;
        } else {
            *reinterpret_cast<D**>(_storage) = new D(std::forward<F>(f));
            _ops = &HeapOps<D>::ops;
        }
    }

    InlineFunction(const InlineFunction& other) {
        if (other._ops != nullptr) {
            other._ops->copy(_storage, other._storage);
            _ops = other._ops;
        }
    }
    InlineFunction(InlineFunction&& other) noexcept {
        if (other._ops != nullptr) {
            other._ops->move(_storage, other._storage);
            _ops = other._ops;
            other._ops = nullptr;
        }
    }
    InlineFunction& operator=(const InlineFunction& other) {
        if (this != &other) {
            InlineFunction copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            if (other._ops != nullptr) {
                other._ops->move(_storage, other._storage);
                _ops = other._ops;
                other._ops = nullptr;
            }
        }
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!detail::IsInlineFunction<D>::value && std::is_invocable_r_v<R, D&, Args...>>>
    InlineFunction& operator=(F&& f) {
        InlineFunction next(std::forward<F>(f));
        *this = std::move(next);
        return *this;
    }
    ~InlineFunction() { Reset(); }

    explicit operator bool() const noexcept { return _ops != nullptr; }
    friend bool operator==(const InlineFunction& f, std::nullptr_t) noexcept { return f._ops == nullptr; }

    // Like std::function's: calling an empty one throws std::bad_function_call.
    R operator()(Args... args) const {
        if (_ops == nullptr) {
            throw std::bad_function_call();
        }
        return _ops->invoke(_storage, std::forward<Args>(args)...);
    }

    // False for an empty one and for a callable kept on the heap.
    bool IsInline() const noexcept { return _ops != nullptr && _ops->isInline; }

    static constexpr std::size_t capacity = Capacity;

private:
    template <class T>
    struct IsStdFunction : std::false_type {};
    template <class S>
    struct IsStdFunction<std::function<S>> : std::true_type {};

    struct Ops {
        R (*invoke)(void* storage, Args&&... args);
        void (*copy)(void* to, const void* from);
        void (*move)(void* to, void* from) noexcept;  // leaves `from` destroyed
        void (*destroy)(void* storage) noexcept;
        bool isInline;
    };

    template <class D>
    static constexpr bool FitsInline() {
        return sizeof(D) <= Capacity && alignof(D) <= alignof(void*) && std::is_nothrow_move_constructible_v<D>;
    }

    template <class D>
    struct InlineOps {
        static D& Get(void* s) { return *std::launder(reinterpret_cast<D*>(s)); }
        static R Invoke(void* s, Args&&... args) { return std::invoke(Get(s), std::forward<Args>(args)...); }
        static void Copy(void* to, const void* from) {
            ::new (to) D(*std::launder(reinterpret_cast<const D*>(from)));
        }
        static void Move(void* to, void* from) noexcept {
            ::new (to) D(std::move(Get(from)));
            Get(from).~D();
        }
        static void Destroy(void* s) noexcept { Get(s).~D(); }
        static constexpr Ops ops{&Invoke, &Copy, &Move, &Destroy, true};
    };

    template <class D>
    struct HeapOps {
        static D*& Get(void* s) { return *reinterpret_cast<D**>(s); }
        static R Invoke(void* s, Args&&... args) { return std::invoke(*Get(s), std::forward<Args>(args)...); }
        static void Copy(void* to, const void* from) {
            *reinterpret_cast<D**>(to) = new D(**reinterpret_cast<D* const*>(from));
        }
        static void Move(void* to, void* from) noexcept { *reinterpret_cast<D**>(to) = Get(from); }
        static void Destroy(void* s) noexcept { delete Get(s); }
        static constexpr Ops ops{&Invoke, &Copy, &Move, &Destroy, false};
    };

    void Reset() noexcept {
        if (_ops != nullptr) {
            _ops->destroy(_storage);
            _ops = nullptr;
        }
    }

    alignas(void*) mutable unsigned char _storage[Capacity];
    const Ops* _ops = nullptr;
};

}  // namespace Engine
