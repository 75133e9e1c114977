# Toolchain of the browser build: Debian's emscripten (em++, its libc++ and its GLFW, GLES 3 and OpenAL).
# Used by the web configure preset; everything else about that build is decided in the CMakeLists by EMSCRIPTEN.
set(PD_EMSCRIPTEN_ROOT /usr/share/emscripten CACHE PATH "Emscripten's installation")
include(${PD_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
