# Run at build time (cmake -P) by the browser build: splits the assets into what the game needs to start,
# staged in STAGE/assets for emscripten's --preload-file, and the paintings' pictures after the first
# PRELOADED paintings (in assets/configs/PaintingsConfig.json's order), copied as plain files into
# SITE/assets/paintings/NAME/ for the page to fetch after the start. Every painting's painting.json is
# staged: the game reads every description at start (the progress finds paintings by their hash codes).
# STAGE/web/fetched.json lists the fetched files, in the configured order. assets/art is not needed at
# run time. Writes STAMP last.
foreach(var IN ITEMS SOURCE STAGE SITE PRELOADED STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "WebAssets.cmake: ${var} is not set")
  endif()
endforeach()

file(READ ${SOURCE}/configs/PaintingsConfig.json config)
string(JSON count LENGTH "${config}" paintings)
set(names)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${config}" paintings ${i})
    list(APPEND names ${name})
  endforeach()
endif()

# A fresh stage each time: a file gone from the assets must not linger in the package.
file(REMOVE_RECURSE ${STAGE}/assets ${STAGE}/web ${SITE}/assets/paintings)
file(MAKE_DIRECTORY ${STAGE}/assets ${STAGE}/web)
file(GLOB top RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(entry IN LISTS top)
  if(entry STREQUAL "art" OR entry STREQUAL "paintings")
    continue()
  endif()
  file(COPY ${SOURCE}/${entry} DESTINATION ${STAGE}/assets)
endforeach()

set(fetched "")
set(index 0)
foreach(name IN LISTS names)
  set(from ${SOURCE}/paintings/${name})
  if(NOT IS_DIRECTORY ${from})
    math(EXPR index "${index} + 1")
    continue()  # the game reports a configured painting that is missing
  endif()
  if(index LESS PRELOADED)
    file(COPY ${from} DESTINATION ${STAGE}/assets/paintings)
  else()
    file(MAKE_DIRECTORY ${STAGE}/assets/paintings/${name})
    file(GLOB files RELATIVE ${from} ${from}/*)
    set(list "")
    foreach(file IN LISTS files)
      if(file STREQUAL "painting.json")
        file(COPY ${from}/${file} DESTINATION ${STAGE}/assets/paintings/${name})
      else()
        file(COPY ${from}/${file} DESTINATION ${SITE}/assets/paintings/${name})
        string(APPEND list "${sep_file}\"${file}\"")
        set(sep_file ",")
      endif()
    endforeach()
    set(sep_file "")
    if(NOT list STREQUAL "")
      string(APPEND fetched "${sep_painting}\n    {\"name\": \"${name}\", \"files\": [${list}]}")
      set(sep_painting ",")
    endif()
  endif()
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${STAGE}/web/fetched.json
     "{\n  \"base\": \"assets/paintings/\",\n  \"root\": \"/assets/paintings/\",\n  \"paintings\": [${fetched}\n  ]\n}\n")
file(TOUCH ${STAMP})
