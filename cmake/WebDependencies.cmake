# The browser build's dependencies. Emscripten brings GLES 3, OpenAL and GLFW itself; the header-only
# libraries come from Debian's packages. Only their own folders are put on the include path (never all of
# /usr/include, whose C library headers would shadow emscripten's).
set(PD_WEB_INCLUDE_DIR ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${PD_WEB_INCLUDE_DIR})
foreach(dir IN ITEMS glm nlohmann CLI stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing (scripts/install-deps installs it)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${PD_WEB_INCLUDE_DIR}/${dir} SYMBOLIC)
endforeach()

foreach(target IN ITEMS glm::glm nlohmann_json::nlohmann_json CLI11::CLI11)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${PD_WEB_INCLUDE_DIR}
                                             INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${PD_WEB_INCLUDE_DIR})
endforeach()
set(PD_STB_INCLUDE_DIR ${PD_WEB_INCLUDE_DIR}/stb CACHE PATH "stb's headers")
