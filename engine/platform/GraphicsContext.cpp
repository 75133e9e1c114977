/*
 * Enforces a single live graphics context, numbers each one and lets only the current one release
 * renderer resources.
 */
#include "engine/platform/GraphicsContext.h"

#include "engine/render/GraphicsError.h"
#include "engine/render/detail/ContextResources.h"

namespace Engine {

namespace {
uint64_t g_nextGeneration = 1;
}

GraphicsContext::GraphicsContext() : _generation(g_nextGeneration++) {
    if (s_exists) {
        // Throwing here skips this class's destructor, so s_exists stays set for the living
        // context.
        throw GraphicsError("a graphics context already exists; the renderer works with one at a time");
    }
    s_exists = true;
}

GraphicsContext::~GraphicsContext() {
    if (s_current == this) {
        s_current = nullptr;
    }
    s_exists = false;
}

void GraphicsContext::ReleaseRenderResources() {
    if (s_current == this) {
        detail::ReleaseRenderResources();
    }
}

}  // namespace Engine
