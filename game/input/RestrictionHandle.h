#pragma once

#include <utility>

#include "engine/core/Cancellation.h"
#include "game/input/IInput.h"
#include "game/input/IInputRestriction.h"

namespace GameInput {

// A restriction held on an input: added when made, removed once, by Release or when the handle goes,
// whichever comes first. The input may go first (the scene's services can be torn down before its
// panels); the handle then has nothing to remove. Owners of a restriction hold it through one of these, so
// a panel removed without being hidden leaves no restriction behind. Move-only.
class RestrictionHandle {
public:
    RestrictionHandle() = default;
    RestrictionHandle(IInput& input, IInputRestriction& restriction)
        : _input(&input), _restriction(&restriction), _inputGone(input.DestroyToken()) {
        input.AddRestriction(restriction);
    }
    RestrictionHandle(RestrictionHandle&& other) noexcept { *this = std::move(other); }
    RestrictionHandle& operator=(RestrictionHandle&& other) noexcept {
        if (this != &other) {
            Release();
            _input = std::exchange(other._input, nullptr);
            _restriction = std::exchange(other._restriction, nullptr);
            _inputGone = other._inputGone;
        }
        return *this;
    }
    RestrictionHandle(const RestrictionHandle&) = delete;
    RestrictionHandle& operator=(const RestrictionHandle&) = delete;
    ~RestrictionHandle() { Release(); }

    // True from construction until Release, while the input lives.
    bool IsHeld() const { return _input != nullptr && !_inputGone.IsCancellationRequested(); }

    void Release() noexcept {
        if (IsHeld()) {
            _input->RemoveRestriction(*_restriction);
        }
        _input = nullptr;
        _restriction = nullptr;
    }

private:
    IInput* _input = nullptr;
    IInputRestriction* _restriction = nullptr;
    Engine::CancellationToken _inputGone;
};

}  // namespace GameInput
