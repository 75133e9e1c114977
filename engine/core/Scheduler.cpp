#include "engine/core/Scheduler.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace Engine {

namespace {
Scheduler* g_current = nullptr;
uint64_t g_scope = 0;  // the id of the scope entered
uint64_t g_nextScopeId = 1;
std::vector<TaskScope*>& LiveScopes() {
    static std::vector<TaskScope*> scopes;
    return scopes;
}

Scheduler::UnobservedHandler& Handler() {
    static Scheduler::UnobservedHandler handler;
    return handler;
}
}  // namespace

namespace detail {
void RegisterDetached(DetachedFrame& node) {
    if (TaskScope* scope = TaskScope::Current()) {
        scope->_frames.PushBack(node);
        return;
    }
    Scheduler* s = g_current;
    if (s == nullptr) {
        // Nothing to own it: it still runs on, but nobody will destroy it if it never ends.
        return;
    }
    s->_detached.PushBack(node);
}
void ReportUnobserved(std::exception_ptr failure) { Scheduler::ReportUnobserved(failure); }
}  // namespace detail

Scheduler::Scheduler() : _previous(g_current) { g_current = this; }

Scheduler::~Scheduler() {
    DestroyDetached();
    if (g_current == this) {
        g_current = _previous;
    }
}

Scheduler& Scheduler::Current() {
    if (g_current == nullptr) {
        throw std::logic_error("no frame loop is running: waits need a Scheduler");
    }
    return *g_current;
}

Scheduler* Scheduler::TryCurrent() { return g_current; }

void Scheduler::Enqueue(PlayerLoopTiming timing, WaitNode& node) {
    node.scope = g_scope;
    _queues[static_cast<int>(timing)].PushBack(node);
}

void Scheduler::Run(PlayerLoopTiming timing) {
    auto& queue = _queues[static_cast<int>(timing)];
    // This pass sees only what was queued before it; resumed tasks that wait again join `queue` anew.
    IntrusiveList<WaitNode> pass;
    pass.SpliceBack(queue);
    IntrusiveList<WaitNode> kept;
    while (WaitNode* node = pass.PopFront()) {
        if (node->token.IsCancellationRequested()) {
            node->cancelled = true;
        } else if (!node->IsReady()) {
            kept.PushBack(*node);
            continue;
        }
        // The node is unlinked now; resuming may destroy it (and other nodes of this pass, which unlink).
        const TaskScope::Enter scope(node->scope);
        detail::Trampoline::Resume(node->continuation);
    }
    // Waits that go on keep their place ahead of those queued during the pass.
    kept.SpliceBack(queue);
    queue.SpliceBack(kept);
}

void Scheduler::DestroyDetached() {
    // Destroying a frame can detach its children (their Task objects die with it): loop until none is left.
    while (auto* node = _detached.PopFront()) {
        std::coroutine_handle<> frame = node->frame;
        frame.destroy();
    }
}

TaskScope::TaskScope() : _id(g_nextScopeId++) { LiveScopes().push_back(this); }

TaskScope::~TaskScope() {
    DestroyFrames();
    std::erase(LiveScopes(), this);
}

void TaskScope::DestroyFrames() {
    const Enter inside(*this);
    // Destroying a frame can detach its children (their Task objects die with it): loop until none is left.
    while (auto* node = _frames.PopFront()) {
        node->frame.destroy();
    }
}

TaskScope* TaskScope::Current() {
    if (g_scope == 0) {
        return nullptr;
    }
    for (TaskScope* scope : LiveScopes()) {
        if (scope->_id == g_scope) {
            return scope;
        }
    }
    return nullptr;
}

TaskScope::Enter::Enter(uint64_t scope) : _previous(g_scope) { g_scope = scope; }

TaskScope::Enter::~Enter() { g_scope = _previous; }

void Scheduler::SetUnobservedHandler(UnobservedHandler handler) { Handler() = std::move(handler); }

void Scheduler::ReportUnobserved(std::exception_ptr failure) noexcept {
    try {
        std::rethrow_exception(failure);
    } catch (const OperationCanceledException&) {
        return;  // the normal way out of a level
    } catch (...) {
    }
    try {
        if (Handler()) {
            Handler()(failure);
            return;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            Log::Error(std::string("unobserved task failure: ") + e.what());
        } catch (...) {
            Log::Error("unobserved task failure (not a std::exception)");
        }
    } catch (...) {
        Log::Error("the handler for unobserved task failures failed");
    }
}

}  // namespace Engine
