#pragma once

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"

namespace CoreMechanic::Dudes {

// One thing a dude does. It ends by itself or through its token (with OperationCanceledException).
class IDudeTask {
public:
    virtual ~IDudeTask() = default;

    virtual Engine::Task<> Execute(Engine::CancellationToken ct) = 0;
};

}  // namespace CoreMechanic::Dudes
