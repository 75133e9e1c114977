# The unit tests of the browser build, compiled with em++ and run by ctest under node (the toolchain's
# CMAKE_CROSSCOMPILING_EMULATOR). Only the folders whose code runs the same in a browser: no GL, no SQLite
# (desktop-only), no threads, no processes. Included from tests/CMakeLists.txt when EMSCRIPTEN.

# GoogleTest from Debian's sources (package googletest), built with em++ like the rest: there is no
# prebuilt wasm copy and nothing may be downloaded.
include(GoogleTest)

set(PD_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian's googletest)")
if(NOT EXISTS ${PD_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "${PD_GOOGLETEST_SOURCE} is missing (scripts/install-deps installs googletest)")
endif()
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)  # the tests run on one thread in the browser build
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${PD_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Node runs the tests with the host's file system (NODERAWFS), so PD_ASSETS_DIR and PD_TEST_DATA_DIR are the
# same absolute paths as on the desktop. EXIT_RUNTIME: node's exit status is the test program's.
# WASM_ASYNC_COMPILATION=0: emscripten 3.1.6's loader streams the .wasm through fetch() whenever fetch
# exists, and node 18+ has one, which takes no file path (ERR_INVALID_URL); compiled in place instead.
# node-pre.js gives each program a temp folder of its own (TMPDIR; the file says why).
set(PD_WEB_TEST_PRE_JS ${PROJECT_SOURCE_DIR}/tests/web/node-pre.js)
add_library(pd_web_test_options INTERFACE)
target_link_options(pd_web_test_options INTERFACE
  -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0
  --pre-js ${PD_WEB_TEST_PRE_JS})

set(PD_WEB_TEST_TARGETS)

# One test program per folder under tests/, as on the desktop (tests/engine/core -> engine_core_tests),
# linked to the smallest library that covers it. EXCLUDE: file names left out of the browser build;
# FILTER: a gtest filter of the tests that are listed and run ("-Suite.Name:..." leaves those out);
# NODE_ARGS: options for node when it runs them.
function(pd_web_test_dir dir library)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "FILTER" "EXCLUDE;NODE_ARGS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  foreach(excluded IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${excluded})
  endforeach()
  string(REPLACE "/" "_" name "${dir}")
  add_executable(${name}_tests ${sources})
  target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name}_tests PRIVATE ${library} GTest::gtest GTest::gtest_main GTest::gmock
                                              pd_warnings pd_web_test_options)
  target_compile_definitions(${name}_tests PRIVATE
    PD_ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets"
    PD_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  if(arg_NODE_ARGS)
    set_property(TARGET ${name}_tests PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR} ${arg_NODE_ARGS})
  endif()
  # Listed when ctest runs rather than after each link: the build stays a plain build.
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_FILTER "${arg_FILTER}"
                       TEST_PREFIX "web." PROPERTIES TIMEOUT 300 LABELS web)
  set_property(TARGET ${name}_tests APPEND PROPERTY LINK_DEPENDS ${PD_WEB_TEST_PRE_JS})
  set(PD_WEB_TEST_TARGETS ${PD_WEB_TEST_TARGETS} ${name}_tests PARENT_SCOPE)
endfunction()

# The deep-chain test starts 20000 tasks each inside the one before (tasks start eagerly): that descent
# is plain recursion on every build, about 300 bytes of the JS engine's stack a level under node, more
# than its default of about 1 MB holds (a RangeError), and well within the 8 MB main-thread stack it runs
# on. The completions that follow run from the trampoline at one depth (the cascade test checks that
# with the default stack). The game's chains are a handful deep.
pd_web_test_dir(engine/core pd_engine NODE_ARGS --stack-size=7000)
# Its waypoint case reserves room in the game's waypoint manager: the game library, which holds the engine.
pd_web_test_dir(engine/core/alloc pd_game)
# SQLite is the desktop's store; the browser's is localStorage. The browser has no password database
# for the home folder fallback (nor uses a data directory: its store is localStorage).
pd_web_test_dir(engine/storage pd_engine EXCLUDE SqlitePrefsBackendTests.cpp
                FILTER "-DataDirectoryFallbackTest.WithoutHomeUsesTheAccountsHomeFolder")
pd_web_test_dir(foundation pd_foundation)
foreach(dir IN ITEMS engine/tween engine/scene engine/nav engine/physics engine/input engine/publisher
                     engine/anim engine/mesh)
  pd_web_test_dir(${dir} pd_engine)
endforeach()
# The OpenAL device's tests run each case in a child process (death tests): no processes under node.
pd_web_test_dir(engine/audio pd_engine EXCLUDE OpenAlAudioDeviceTests.cpp)

# The localStorage half of the browser's store over a browser-like stand-in (its own small program).
set(PD_LOCALSTORAGE_CHECK_DIR ${CMAKE_CURRENT_SOURCE_DIR}/engine/storage/web)
if(EXISTS ${PD_LOCALSTORAGE_CHECK_DIR}/LocalStorageCheck.cpp)
  add_executable(engine_storage_localstorage_check ${PD_LOCALSTORAGE_CHECK_DIR}/LocalStorageCheck.cpp)
  target_link_libraries(engine_storage_localstorage_check PRIVATE pd_engine pd_warnings pd_web_test_options)
  target_link_options(engine_storage_localstorage_check PRIVATE
    "SHELL:--pre-js ${PD_LOCALSTORAGE_CHECK_DIR}/standin-localstorage.js"
    -sEXPORTED_RUNTIME_METHODS=UTF8ToString,allocateUTF8 -sEXPORTED_FUNCTIONS=_main,_malloc,_free)
  set_property(TARGET engine_storage_localstorage_check APPEND PROPERTY LINK_DEPENDS
               ${PD_LOCALSTORAGE_CHECK_DIR}/standin-localstorage.js ${PD_WEB_TEST_PRE_JS})
  add_test(NAME web.LocalStorageCheck COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR}
                                              $<TARGET_FILE:engine_storage_localstorage_check>)
  set_tests_properties(web.LocalStorageCheck PROPERTIES TIMEOUT 120 LABELS web)
  list(APPEND PD_WEB_TEST_TARGETS engine_storage_localstorage_check)
endif()

# What the web-tests build preset builds: the test programs, and the site when the program is built.
add_custom_target(web-tests DEPENDS ${PD_WEB_TEST_TARGETS})

# The site end to end in Debian's headless chromium (tests/web/e2e.mjs, playwright-core from
# tests/web/package-lock.json: `npm ci` there first, as scripts/test does).
if(TARGET paintdudes)
  add_dependencies(web-tests paintdudes)
  add_test(NAME web.e2e COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${PROJECT_SOURCE_DIR}/tests/web/e2e.mjs
                                ${CMAKE_BINARY_DIR}/site)
  set_tests_properties(web.e2e PROPERTIES TIMEOUT 900 LABELS "web;e2e"
    REQUIRED_FILES "${PROJECT_SOURCE_DIR}/tests/web/node_modules/playwright-core/package.json")
endif()
