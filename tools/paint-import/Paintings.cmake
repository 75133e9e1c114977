# `cmake --build --preset dev --target paintings` re-imports every drawing in assets/art into its committed
# painting folder, assets/paintings/<stem>. The drawings carry their behaviour, modifiers and hash code in
# their metadata, so the importer needs no per-painting options. Not part of ALL: the folders are committed
# and a test checks that they match their drawings.
file(GLOB PD_PAINTING_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/art/*.svg)
set(PD_PAINTING_COMMANDS)
foreach(svg IN LISTS PD_PAINTING_SOURCES)
  get_filename_component(stem ${svg} NAME_WE)
  list(APPEND PD_PAINTING_COMMANDS
    COMMAND $<TARGET_FILE:paint-import> ${svg} --out ${PROJECT_SOURCE_DIR}/assets/paintings/${stem})
endforeach()
add_custom_target(paintings
  ${PD_PAINTING_COMMANDS}
  DEPENDS paint-import
  SOURCES ${PD_PAINTING_SOURCES}
  COMMENT "Importing assets/art/*.svg into assets/paintings"
  VERBATIM)
