#pragma once

namespace Engine {

// What the renderer did since the last Graphics::ResetStats(): cheap counters for tests and the debug view.
struct RenderStats {
    int drawCalls = 0;  // GL draws issued (an instanced draw is one)
    int instances = 0;  // mesh copies drawn (a plain mesh draw draws one, an instanced draw many)
    int passes = 0;     // shader passes set up for a draw
    int blits = 0;      // Graphics::Blit calls that drew something
    int clears = 0;
    int skippedDraws = 0;  // draws refused by validation (e.g. sampling the current target)
};

}  // namespace Engine
