#include "engine/core/Cancellation.h"

#include <algorithm>

namespace Engine {

namespace detail {
namespace {

// States with no reference left, and callback lists emptied by a cancellation, each kept for the next.
// Never given back to the heap: a game's number of live sources levels off.
CancellationState* g_freeStates = nullptr;
size_t g_freeCount = 0;
// Callback lists with room made so far: each is held by a state or waits among the spares, so the spares'
// own list never needs more room than this.
size_t g_listsMade = 0;
// Made once and never destroyed: a source may be cancelled while statics are torn down.
std::vector<std::vector<CancellationState::Callback>>& SpareLists() {
    static auto* lists = new std::vector<std::vector<CancellationState::Callback>>();
    return *lists;
}

// One more list with room exists: the spares' list keeps room for every one.
void CountNewList() {
    ++g_listsMade;
    auto& spares = SpareLists();
    if (spares.capacity() < g_listsMade) {
        spares.reserve(std::max<size_t>(16, 2 * spares.capacity()));
    }
}

void Recycle(CancellationState* state) noexcept {
    // Its list's capacity goes to the shared spares, for whichever state grows next.
    if (state->callbacks.capacity() > 0) {
        try {
            SpareLists().push_back(std::move(state->callbacks));
        } catch (...) {  // out of memory: the list is simply let go
        }
        state->callbacks = {};
    }
    state->cancelled = false;
    state->nextId = 1;
    state->nextFree = g_freeStates;
    g_freeStates = state;
    ++g_freeCount;
}

std::vector<CancellationState::Callback> TakeSpareList() {
    auto& spares = SpareLists();
    if (spares.empty()) {
        return {};
    }
    std::vector<CancellationState::Callback> list = std::move(spares.back());
    spares.pop_back();
    return list;
}

}  // namespace

// The heap's part, kept apart so that an allocation profile tells a list's growth from the rest here.
[[gnu::noinline]] void GrowCallbackList(std::vector<CancellationState::Callback>& callbacks) {
    const bool fresh = callbacks.capacity() == 0;
    callbacks.reserve(std::max<size_t>(8, 2 * callbacks.capacity()));
    if (fresh) {
        CountNewList();
    }
}

namespace {

// Room for one more callback: the smallest spare list with more room takes the callbacks over, before the
// heap is asked.
void Reserve(std::vector<CancellationState::Callback>& callbacks) {
    if (callbacks.size() < callbacks.capacity()) {
        return;
    }
    auto& spares = SpareLists();
    auto fit = spares.end();
    for (auto it = spares.begin(); it != spares.end(); ++it) {
        if (it->capacity() > callbacks.size() && (fit == spares.end() || it->capacity() < fit->capacity())) {
            fit = it;
        }
    }
    if (fit == spares.end()) {
        GrowCallbackList(callbacks);
        return;
    }
    std::vector<CancellationState::Callback> bigger = std::move(*fit);
    for (auto& c : callbacks) {
        bigger.push_back(std::move(c));
    }
    callbacks.clear();
    if (callbacks.capacity() > 0) {
        *fit = std::move(callbacks);
    } else {
        // Nothing to give back: the slot goes, so that the spares hold lists with room only.
        *fit = std::move(spares.back());
        spares.pop_back();
    }
    callbacks = std::move(bigger);
}

}  // namespace

void AddStrong(CancellationState* state) noexcept { ++state->strong; }

void ReleaseStrong(CancellationState* state) noexcept {
    if (--state->strong > 0) {
        return;
    }
    // No source or token is left: what was registered can never run. The weak references keep the memory.
    ++state->weak;
    state->callbacks.clear();
    ReleaseWeak(state);
}

void AddWeak(CancellationState* state) noexcept { ++state->weak; }

void ReleaseWeak(CancellationState* state) noexcept {
    if (--state->weak == 0 && state->strong == 0) {
        Recycle(state);
    }
}

StrongStateRef CancellationState::Make() {
    CancellationState* state = g_freeStates;
    if (state != nullptr) {
        g_freeStates = state->nextFree;
        state->nextFree = nullptr;
        --g_freeCount;
    } else {
        state = new CancellationState();
    }
    return StrongStateRef(state);
}

}  // namespace detail

void ReserveCancellation(size_t sources, size_t lists, size_t listCapacity) {
    using detail::CancellationState;
    while (detail::g_freeCount < sources) {
        auto* state = new CancellationState();
        state->nextFree = detail::g_freeStates;
        detail::g_freeStates = state;
        ++detail::g_freeCount;
    }
    // The spares with this much room already.
    auto& spares = detail::SpareLists();
    size_t have = 0;
    for (const auto& list : spares) {
        have += list.capacity() >= listCapacity ? 1 : 0;
    }
    for (; have < lists; ++have) {
        std::vector<CancellationState::Callback> list;
        list.reserve(listCapacity);
        detail::CountNewList();
        spares.push_back(std::move(list));
    }
}

namespace detail {

}  // namespace detail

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
    if (_state && _state->Live()) {
        auto& cbs = _state->callbacks;
        cbs.erase(std::remove_if(cbs.begin(), cbs.end(), [&](const auto& c) { return c.id == _id; }), cbs.end());
    }
    _state.Reset();
    _id = 0;
}

CancellationTokenRegistration CancellationToken::Register(InlineFunction<void()> callback) const {
    if (!_state) {
        return {};
    }
    if (_state->cancelled) {
        callback();
        return {};
    }
    const uint64_t id = _state->nextId++;
    detail::Reserve(_state->callbacks);
    _state->callbacks.push_back({id, std::move(callback), {}});
    return CancellationTokenRegistration(_state.get(), id);
}

CancellationTokenSource::CancellationTokenSource() : _state(detail::CancellationState::Make()) {}

CancellationTokenSource::~CancellationTokenSource() = default;

CancellationTokenSource::CancellationTokenSource(CancellationTokenSource&& other) noexcept
    : _state(std::move(other._state)), _links(std::move(other._links)) {
    other._state = detail::CancellationState::Make();
}

CancellationTokenSource& CancellationTokenSource::operator=(CancellationTokenSource&& other) noexcept {
    if (this != &other) {
        _links = std::move(other._links);
        _state = std::move(other._state);
        other._state = detail::CancellationState::Make();
    }
    return *this;
}

void CancellationTokenSource::LinkTo(const CancellationToken& parent) {
    if (!parent._state) {
        return;
    }
    if (parent._state->cancelled) {
        CancelState(*_state);
        return;
    }
    // The parent holds the state, not the source, so moving the source keeps the link intact.
    const uint64_t id = parent._state->nextId++;
    detail::Reserve(parent._state->callbacks);
    parent._state->callbacks.push_back({id, {}, detail::WeakStateRef(_state.get())});
    for (CancellationTokenRegistration& link : _links) {
        if (!link._state) {
            link = CancellationTokenRegistration(parent._state.get(), id);
            return;
        }
    }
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
    state.cancelled = true;
    const detail::StrongStateRef keep(&state);  // a callback may drop the last reference
    // Callbacks may register or dispose others meanwhile: run from a list swapped out (a spare one, with
    // its capacity, takes its place; nested cancellations take others).
    std::vector<detail::CancellationState::Callback> running = detail::TakeSpareList();
    running.swap(state.callbacks);
    for (auto& c : running) {
        if (c.fn) {
            c.fn();
        } else if (c.child && c.child->Live()) {
            CancelState(*c.child.get());
        }
    }
    running.clear();
    if (running.capacity() > 0) {
        detail::SpareLists().push_back(std::move(running));
    }
}

}  // namespace Engine
