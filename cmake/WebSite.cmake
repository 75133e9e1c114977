# The browser build's web site: pd_web_site(<target>) makes ${CMAKE_BINARY_DIR}/site a complete site to
# serve as it is:
#   <target>.js/.wasm/.data    the target's link output (its runtime output directory is the site)
#   index.html site.css site.js manifest.webmanifest   the page, from app/web/
#   icons/icon{,-maskable}-{192,512}.png               the app icons, drawn from app/web/icons/*.svg
#   fonts/Quicksand-Bold.ttf                           the game's font, for the page's own screens
#   sw.js                                              the service worker, from app/web/sw.js.in
# and whatever else the target's own build steps put there (the paintings fetched on demand).
#
# sw.js is written after the link, by this same file run as a script (cmake -P): it lists every file of the
# site, hashes them into a version, and fills the template. That step is added at the end of the calling
# directory, so it follows every other POST_BUILD step of the target: a file put into the site by a step of
# the target's own (POST_BUILD or a dependency) is in the list. The page files are link dependencies of the
# target, so editing one relinks it and the site is written again with a new version.
#
# The icons are drawn by the native pd-bake (tools/bake, librsvg): the web build cannot build a native tool
# itself, so it uses one a native build has already made. PD_NATIVE_BAKE names it; by default the first of
# build/{dev,release,asan}/tools/bake/pd-bake. Build it first with
#   cmake --preset dev && cmake --build --preset dev --target baked-assets
# (which the web build needs anyway: it packages the baked sounds and icons), or pass -DPD_NATIVE_BAKE=PATH.
# Nothing else is needed at build time but cmake.

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # ---- cmake -DPD_SITE_DIR=... -DPD_WEB_PAGE_DIR=... -DPD_WEB_ICON_DIR=... -DPD_WEB_FONT=... -P WebSite.cmake
  foreach(var IN ITEMS PD_SITE_DIR PD_WEB_PAGE_DIR PD_WEB_ICON_DIR)
    if(NOT IS_DIRECTORY "${${var}}")
      message(FATAL_ERROR "WebSite.cmake: ${var} is not a folder: '${${var}}'")
    endif()
  endforeach()

  foreach(name IN ITEMS index.html site.css site.js manifest.webmanifest)
    file(COPY_FILE ${PD_WEB_PAGE_DIR}/${name} ${PD_SITE_DIR}/${name} ONLY_IF_DIFFERENT)
  endforeach()
  file(MAKE_DIRECTORY ${PD_SITE_DIR}/icons)
  file(GLOB icons ${PD_WEB_ICON_DIR}/*.png)
  foreach(icon IN LISTS icons)
    get_filename_component(name ${icon} NAME)
    file(COPY_FILE ${icon} ${PD_SITE_DIR}/icons/${name} ONLY_IF_DIFFERENT)
  endforeach()
  if(PD_WEB_FONT AND EXISTS ${PD_WEB_FONT})
    file(MAKE_DIRECTORY ${PD_SITE_DIR}/fonts)
    file(COPY_FILE ${PD_WEB_FONT} ${PD_SITE_DIR}/fonts/Quicksand-Bold.ttf ONLY_IF_DIFFERENT)
  endif()

  # Every file but the worker itself (and a half-written one of an interrupted run), in a fixed order.
  file(GLOB_RECURSE files RELATIVE ${PD_SITE_DIR} LIST_DIRECTORIES false ${PD_SITE_DIR}/*)
  list(FILTER files EXCLUDE REGEX "^sw\\.js(\\.tmp)?$")
  list(SORT files)
  file(READ ${PD_WEB_PAGE_DIR}/sw.js.in template)
  string(SHA256 digest "${template}")
  set(summary "sw.js.in ${digest}\n")
  set(entries "")
  foreach(name IN LISTS files)
    file(SHA256 ${PD_SITE_DIR}/${name} digest)
    string(APPEND summary "${name} ${digest}\n")
    # A relative URL inside a JS string: escape what the URL or the string would read otherwise.
    string(REPLACE "%" "%25" url "${name}")
    string(REPLACE "#" "%23" url "${url}")
    string(REPLACE "?" "%3F" url "${url}")
    string(REPLACE "\\" "%5C" url "${url}")
    string(REPLACE "'" "%27" url "${url}")
    string(APPEND entries "  '${url}',\n")
  endforeach()
  string(SHA256 version "${summary}")
  string(SUBSTRING ${version} 0 16 PD_SITE_VERSION)
  string(REGEX REPLACE ",\n$" "" PD_SITE_FILES "${entries}")

  # Through a temporary: a server never hands out half a worker.
  configure_file(${PD_WEB_PAGE_DIR}/sw.js.in ${PD_SITE_DIR}/sw.js.tmp @ONLY)
  file(RENAME ${PD_SITE_DIR}/sw.js.tmp ${PD_SITE_DIR}/sw.js)
  list(LENGTH files count)
  message(STATUS "Web site: ${count} files, version ${PD_SITE_VERSION}")
  return()
endif()

# ---- Included by a CMakeLists.txt of the web build.
get_filename_component(PD_WEB_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(PD_WEB_PAGE_DIR ${PD_WEB_SOURCE_ROOT}/app/web)
set(PD_WEB_SITE_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

find_program(PD_NATIVE_BAKE pd-bake
  PATHS ${PD_WEB_SOURCE_ROOT}/build/dev/tools/bake
        ${PD_WEB_SOURCE_ROOT}/build/release/tools/bake
        ${PD_WEB_SOURCE_ROOT}/build/asan/tools/bake
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "A native pd-bake (tools/bake) to draw the web app's icons with")

function(pd_web_site target)
  if(NOT PD_NATIVE_BAKE)
    message(FATAL_ERROR "The web site's icons are drawn by the native pd-bake, and none was found. Build it "
                        "first (cmake --preset dev && cmake --build --preset dev --target baked-assets), or "
                        "pass -DPD_NATIVE_BAKE=/path/to/pd-bake.")
  endif()
  set(site ${CMAKE_BINARY_DIR}/site)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site})

  # The icons, 192 and 512 px, plain and maskable (backdrop to the edges, the art in the safe circle).
  set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-site-icons)
  set(icons)
  foreach(kind IN ITEMS icon icon-maskable)
    foreach(size IN ITEMS 192 512)
      set(svg ${PD_WEB_PAGE_DIR}/icons/${kind}.svg)
      set(png ${icon_dir}/${kind}-${size}.png)
      add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
        # a sanitizer build's pd-bake would fail over the SVG library's leftovers at exit
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ${PD_NATIVE_BAKE} icon ${svg} ${png} ${size}
        DEPENDS ${svg} ${PD_NATIVE_BAKE}
        COMMENT "Drawing the web app icon ${kind}-${size}.png"
        VERBATIM)
      list(APPEND icons ${png})
    endforeach()
  endforeach()
  add_custom_target(${target}-site-icons DEPENDS ${icons})
  add_dependencies(${target} ${target}-site-icons)

  # The font the top-level CMakeLists copies into the assets (from fonts-quicksand); the page falls back to
  # the system's font without it.
  set(font ${PD_WEB_SOURCE_ROOT}/assets/fonts/Quicksand-Bold.ttf)
  if(NOT EXISTS ${font} AND DEFINED PD_FONT_SOURCE)
    set(font ${PD_FONT_SOURCE})
  endif()

  set(page)
  foreach(name IN ITEMS index.html site.css site.js manifest.webmanifest sw.js.in)
    list(APPEND page ${PD_WEB_PAGE_DIR}/${name})
  endforeach()
  if(EXISTS ${font})
    list(APPEND page ${font})
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${page} ${icons})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PD_WEB_SITE_SCRIPT})

  # After the directory's other POST_BUILD steps for the target (see the top of this file).
  set(finish ${CMAKE_COMMAND} -DPD_SITE_DIR=${site} -DPD_WEB_PAGE_DIR=${PD_WEB_PAGE_DIR}
      -DPD_WEB_ICON_DIR=${icon_dir} -DPD_WEB_FONT=${font} -P ${PD_WEB_SITE_SCRIPT})
  list(JOIN finish "]] [[" finish_args)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _pd_web_site_finish [[${target}]] [[${finish_args}]])")
endfunction()

function(_pd_web_site_finish target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${ARGN}
    COMMENT "Writing the web site's service worker (file list and version)"
    VERBATIM)
endfunction()
