#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "engine/core/InlineFunction.h"

namespace Engine {

// Thrown by a wait that sees its token cancelled. The normal way out of a level, not an error. Its message
// is a literal: every cancelled wait throws one, and a string built each time would be a heap allocation.
class OperationCanceledException : public std::exception {
public:
    const char* what() const noexcept override { return "The operation was canceled."; }
};

namespace detail {

struct CancellationState;

// Counted references to a pooled state. A strong reference (a source, a token) keeps it live; a weak one
// (a registration, a link from a parent) only keeps its memory, and sees whether it is still live.
void AddStrong(CancellationState* state) noexcept;
void ReleaseStrong(CancellationState* state) noexcept;
void AddWeak(CancellationState* state) noexcept;
void ReleaseWeak(CancellationState* state) noexcept;

template <bool Strong>
class StateRef {
public:
    StateRef() = default;
    explicit StateRef(CancellationState* state) noexcept : _state(state) { Add(); }
    StateRef(const StateRef& other) noexcept : _state(other._state) { Add(); }
    StateRef(StateRef&& other) noexcept : _state(std::exchange(other._state, nullptr)) {}
    StateRef& operator=(const StateRef& other) noexcept {
        if (_state != other._state) {
            StateRef copy(other);
            std::swap(_state, copy._state);
        }
        return *this;
    }
    StateRef& operator=(StateRef&& other) noexcept {
        if (this != &other) {
            Reset();
            _state = std::exchange(other._state, nullptr);
        }
        return *this;
    }
    ~StateRef() { Reset(); }

    void Reset() noexcept {
        if (CancellationState* state = std::exchange(_state, nullptr)) {
            Strong ? ReleaseStrong(state) : ReleaseWeak(state);
        }
    }
    CancellationState* get() const noexcept { return _state; }
    CancellationState* operator->() const noexcept { return _state; }
    CancellationState& operator*() const noexcept { return *_state; }
    explicit operator bool() const noexcept { return _state != nullptr; }

private:
    void Add() noexcept {
        if (_state != nullptr) {
            Strong ? AddStrong(_state) : AddWeak(_state);
        }
    }
    CancellationState* _state = nullptr;
};

using StrongStateRef = StateRef<true>;
using WeakStateRef = StateRef<false>;

// Kept in a free list once no reference is left, with its callback list's capacity, so that a warm game
// makes and links sources without touching the heap. Main thread only, like the tasks that use them.
struct CancellationState {
    struct Callback {
        uint64_t id = 0;
        InlineFunction<void()> fn;
        WeakStateRef child;  // a linked source cancelled with this one (instead of fn)
    };
    bool cancelled = false;
    uint64_t nextId = 1;
    std::vector<Callback> callbacks;
    uint32_t strong = 0;
    uint32_t weak = 0;
    CancellationState* nextFree = nullptr;

    bool Live() const { return strong > 0; }
    // A fresh state with one strong reference owned by the caller.
    static StrongStateRef Make();
};

}  // namespace detail

class CancellationToken;

// Set-up of a scene that knows its limits: makes sure `sources` pooled sources wait for use, so that that
// many more can come to life (sources, objects' destroy tokens) without the heap, and that `lists` spare
// lists of registrations with room for `listCapacity` each wait for the sources that collect many (a
// level's token, which every dude's turn links to). What already waits counts: a set-up repeated after
// the last one's sources went back adds nothing.
void ReserveCancellation(size_t sources, size_t lists, size_t listCapacity);

// Undoes a Register() when destroyed (or on Dispose()).
class CancellationTokenRegistration {
public:
    CancellationTokenRegistration() = default;
    CancellationTokenRegistration(CancellationTokenRegistration&& other) noexcept { *this = std::move(other); }
    CancellationTokenRegistration& operator=(CancellationTokenRegistration&& other) noexcept;
    CancellationTokenRegistration(const CancellationTokenRegistration&) = delete;
    CancellationTokenRegistration& operator=(const CancellationTokenRegistration&) = delete;
    ~CancellationTokenRegistration() { Dispose(); }

    void Dispose();

private:
    friend class CancellationToken;
    friend class CancellationTokenSource;
    CancellationTokenRegistration(detail::CancellationState* state, uint64_t id) : _state(state), _id(id) {}
    detail::WeakStateRef _state;
    uint64_t _id = 0;
};

// A view of a source's cancellation. Cheap to copy; the default token (None) is never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const { return _state && _state->cancelled; }
    bool CanBeCanceled() const { return static_cast<bool>(_state); }
    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested()) {
            throw OperationCanceledException();
        }
    }

    // Runs `callback` when the source is cancelled, at that moment; at once if it already is.
    [[nodiscard]] CancellationTokenRegistration Register(InlineFunction<void()> callback) const;

    bool operator==(const CancellationToken& other) const { return _state.get() == other._state.get(); }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(detail::StrongStateRef state) : _state(std::move(state)) {}
    detail::StrongStateRef _state;
};

// Owns a cancellation. Tokens handed out see Cancel() at their next check.
class CancellationTokenSource {
public:
    CancellationTokenSource();
    ~CancellationTokenSource();
    CancellationTokenSource(const CancellationTokenSource&) = delete;
    CancellationTokenSource& operator=(const CancellationTokenSource&) = delete;
    CancellationTokenSource(CancellationTokenSource&&) noexcept;
    CancellationTokenSource& operator=(CancellationTokenSource&&) noexcept;

    // A source that is also cancelled when any of the given tokens is.
    static CancellationTokenSource CreateLinkedTokenSource(const CancellationToken& a);
    static CancellationTokenSource CreateLinkedTokenSource(const CancellationToken& a, const CancellationToken& b);

    CancellationToken Token() const { return CancellationToken(_state); }
    bool IsCancellationRequested() const { return _state->cancelled; }
    // Marks the source cancelled and runs the registered callbacks in order. A second call does nothing.
    void Cancel();

private:
    void LinkTo(const CancellationToken& parent);
    static void CancelState(detail::CancellationState& state);
    detail::StrongStateRef _state;
    std::array<CancellationTokenRegistration, 2> _links;  // at most two parents
};

}  // namespace Engine
