#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Engine {

// Thrown by a wait that sees its token cancelled. The normal way out of a level, not an error.
class OperationCanceledException : public std::runtime_error {
public:
    OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
};

namespace detail {
struct CancellationState {
    struct Callback {
        uint64_t id;
        std::function<void()> fn;
    };
    bool cancelled = false;
    uint64_t nextId = 1;
    std::vector<Callback> callbacks;
};
}  // namespace detail

class CancellationToken;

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
    CancellationTokenRegistration(std::weak_ptr<detail::CancellationState> state, uint64_t id)
        : _state(std::move(state)), _id(id) {}
    std::weak_ptr<detail::CancellationState> _state;
    uint64_t _id = 0;
};

// A view of a source's cancellation. Cheap to copy; the default token (None) is never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const { return _state && _state->cancelled; }
    bool CanBeCanceled() const { return _state != nullptr; }
    void ThrowIfCancellationRequested() const {
        if (IsCancellationRequested()) {
            throw OperationCanceledException();
        }
    }

    // Runs `callback` when the source is cancelled, at that moment; at once if it already is.
    [[nodiscard]] CancellationTokenRegistration Register(std::function<void()> callback) const;

    bool operator==(const CancellationToken& other) const { return _state == other._state; }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : _state(std::move(state)) {}
    std::shared_ptr<detail::CancellationState> _state;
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
    std::shared_ptr<detail::CancellationState> _state;
    std::vector<CancellationTokenRegistration> _links;
};

}  // namespace Engine
