#pragma once

#include "engine/platform/headless/HeadlessGraphicsContext.h"

// The one headless GL context of the benchmark run, shared by every benchmark that draws (the renderer
// works with one context at a time). Kept until the process ends, after every GL object.
inline Engine::HeadlessGraphicsContext& BenchContext() {
    static auto* context = new Engine::HeadlessGraphicsContext(64, 64);
    return *context;
}
