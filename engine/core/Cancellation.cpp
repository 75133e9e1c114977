/*
 * Ties cancellation sources, tokens and callbacks together through one shared state. A source and
 * its tokens own that state jointly, while registrations and links between sources hold it weakly
 * and so never keep it alive. Cancelling sets the flag, then runs the callbacks synchronously on
 * the caller's stack; a cancelled state is never reset.
 */
#include "engine/core/Cancellation.h"

#include <algorithm>

namespace Engine {

CancellationTokenRegistration& CancellationTokenRegistration::operator=(CancellationTokenRegistration&& other) noexcept {
    if (this != &other) {
        // Removes the callback this object already held; overwriting the handle first would leave
        // it registered with nothing to undo it.
        Dispose();
        _state = std::move(other._state);
        _id = other._id;
        other._id = 0;
    }
    return *this;
}

void CancellationTokenRegistration::Dispose() {
    if (auto state = _state.lock()) {
        auto& cbs = state->callbacks;
        cbs.erase(std::remove_if(cbs.begin(), cbs.end(), [&](const auto& c) { return c.id == _id; }), cbs.end());
    }
    _state.reset();
    _id = 0;
}

CancellationTokenRegistration CancellationToken::Register(std::function<void()> callback) const {
    if (!_state) {
        return {};
    }
    // The callback runs before Register returns, and the empty registration reflects that there is
    // nothing left to undo.
    if (_state->cancelled) {
        callback();
        return {};
    }
    const uint64_t id = _state->nextId++;
    _state->callbacks.push_back({id, std::move(callback)});
    return CancellationTokenRegistration(_state, id);
}

CancellationTokenSource::CancellationTokenSource() : _state(std::make_shared<detail::CancellationState>()) {}

CancellationTokenSource::~CancellationTokenSource() = default;

CancellationTokenSource::CancellationTokenSource(CancellationTokenSource&& other) noexcept
    : _state(std::move(other._state)), _links(std::move(other._links)) {
    // The moved-from source gets a fresh, uncancelled state because Cancel and
    // IsCancellationRequested dereference _state unchecked.
    other._state = std::make_shared<detail::CancellationState>();
}

CancellationTokenSource& CancellationTokenSource::operator=(CancellationTokenSource&& other) noexcept {
    if (this != &other) {
        _links = std::move(other._links);
        _state = std::move(other._state);
        other._state = std::make_shared<detail::CancellationState>();
    }
    return *this;
}

void CancellationTokenSource::LinkTo(const CancellationToken& parent) {
    // The callback holds the state, not the source, so moving the source keeps the link intact.
    std::weak_ptr<detail::CancellationState> weak = _state;
    // If the parent is already cancelled, Register calls this at once, so the new source starts
    // out cancelled.
    _links.push_back(parent.Register([weak] {
        if (auto state = weak.lock()) {
            CancellationTokenSource::CancelState(*state);
        }
    }));
}

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(const CancellationToken& a) {
    CancellationTokenSource source;
    source.LinkTo(a);
    return source;
}

CancellationTokenSource CancellationTokenSource::CreateLinkedTokenSource(const CancellationToken& a,
                                                                         const CancellationToken& b) {
    CancellationTokenSource source;
    source.LinkTo(a);
    if (!source.IsCancellationRequested()) {
        source.LinkTo(b);
    }
    return source;
}

void CancellationTokenSource::Cancel() { CancelState(*_state); }

void CancellationTokenSource::CancelState(detail::CancellationState& state) {
    if (state.cancelled) {
        return;
    }
    // Set before the callbacks run, so a Cancel made from one returns at once and a Register made
    // from one runs immediately instead of queueing.
    state.cancelled = true;
    // Callbacks may register or dispose others meanwhile: run from a moved-out list.
    auto callbacks = std::move(state.callbacks);
    state.callbacks.clear();
    for (auto& c : callbacks) {
        c.fn();
    }
}

}  // namespace Engine
