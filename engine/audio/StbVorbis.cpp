// The stb_vorbis decoder itself. Debian ships its single source file as <stb/stb_vorbis.h>; built here
// rather than linked from libstb so the same code serves the browser build. Warnings are off for this
// file only (see engine/CMakeLists.txt): it is third-party code.
#include <stb/stb_vorbis.h>
