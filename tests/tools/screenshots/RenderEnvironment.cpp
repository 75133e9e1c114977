// The headless GL context of the engine's render tests, shared by this executable.
#include "engine/render/RenderEnvironment.cpp"
