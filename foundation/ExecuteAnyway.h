#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace Tools {

// Runs an action when the scope that holds it ends, however it ends (normal exit or exception), unless it
// was cancelled first. Move-only: the action runs once, from whichever guard holds it last.
class ExecuteAnyway {
public:
    ExecuteAnyway() = default;
    explicit ExecuteAnyway(std::function<void()> action) : _action(std::move(action)) {}

    ExecuteAnyway(const ExecuteAnyway&) = delete;
    ExecuteAnyway& operator=(const ExecuteAnyway&) = delete;

    ExecuteAnyway(ExecuteAnyway&& other) noexcept : _action(std::exchange(other._action, nullptr)) {}

    // The action held so far runs first, as if this guard were destroyed.
    ExecuteAnyway& operator=(ExecuteAnyway&& other) noexcept(false) {
        if (this != &other) {
            Run();
            _action = std::exchange(other._action, nullptr);
        }
        return *this;
    }

    // A throwing action propagates on a normal exit; while the stack unwinds from another exception it is
    // logged instead, since a second exception in flight would terminate the program.
    ~ExecuteAnyway() noexcept(false) { Run(); }

    void Cancel() { _action = nullptr; }
    bool IsPending() const { return static_cast<bool>(_action); }

private:
    void Run() {
        if (!_action) {
            return;
        }
        const std::function<void()> action = std::exchange(_action, nullptr);
        if (std::uncaught_exceptions() <= _uncaughtAtStart) {
            action();
            return;
        }
        try {
            action();
        } catch (const std::exception& e) {
            Engine::Log::Error(std::string("ExecuteAnyway: action failed during unwinding: ") + e.what());
        } catch (...) {
            Engine::Log::Error("ExecuteAnyway: action failed during unwinding with a non-standard exception");
        }
    }

    std::function<void()> _action;
    // Exceptions already in flight where this guard lives; more than that at run time means unwinding.
    int _uncaughtAtStart = std::uncaught_exceptions();
};

}  // namespace Tools
