# The previous plug-in release, build 102: the plug-in's and the editor's sources built a second
# time as that build (subtitle "INSTRUMENT  /  102", version 1.0.0.102, MORV_PREVIOUS_BUILD set so
# that its editor takes drops through WM_DROPFILES only). The setup never installs it; it only
# recognises an old install by its bytes.
set(MORV_PREVIOUS_DIR "${CMAKE_BINARY_DIR}/previous-build" CACHE INTERNAL "")
set(MORV_PREVIOUS_MODULE_FILE "${MORV_PREVIOUS_DIR}/${MORV_MODULE_FILE}" CACHE INTERNAL "")

# morv_previous_library(name original source_dir): a static library of `original`'s sources.
function(morv_previous_library name original source_dir)
  get_target_property(sources ${original} SOURCES)
  list(TRANSFORM sources PREPEND "${source_dir}/")
  add_library(${name} STATIC ${sources})
  morv_target(${name})
  target_compile_definitions(${name} PRIVATE MORV_PREVIOUS_BUILD=1)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Source properties are per directory: this one holds only for the libraries built here.
set_source_files_properties(${PROJECT_SOURCE_DIR}/editor/painter.cpp PROPERTIES
  COMPILE_DEFINITIONS "MORV_INSTRUMENT_SUBTITLE=\"INSTRUMENT  /  102\"")

morv_previous_library(morv_editor_102 morv_editor ${PROJECT_SOURCE_DIR}/editor)
target_link_libraries(morv_editor_102 PUBLIC tl_engine morv_audiofile)
morv_previous_library(morv_editor_win_102 morv_editor_win ${PROJECT_SOURCE_DIR}/editor)
target_link_libraries(morv_editor_win_102 PUBLIC morv_editor_102 gdiplus gdi32 user32 comctl32 comdlg32 ole32 shell32)
morv_previous_library(tlvst_102 tlvst ${PROJECT_SOURCE_DIR}/plugin)
target_include_directories(tlvst_102 PRIVATE ${CMAKE_BINARY_DIR}/plugin/generated)
target_link_libraries(tlvst_102 PUBLIC mv_interfaces tl_engine morv_editor_win_102)

function(morv_previous_version_resource out)
  set(MORV_FILE_VERSION_COMMAS "1,0,0,102")
  set(MORV_FILE_VERSION "1.0.0.102")
  configure_file(${PROJECT_SOURCE_DIR}/plugin/version.rc.in ${out} @ONLY)
endfunction()
morv_previous_version_resource(${CMAKE_CURRENT_BINARY_DIR}/version102.rc)

enable_language(RC)
add_library(Instrument102 MODULE ${PROJECT_SOURCE_DIR}/plugin/module.cpp ${CMAKE_CURRENT_BINARY_DIR}/version102.rc)
morv_target(Instrument102)
target_compile_definitions(Instrument102 PRIVATE MORV_PREVIOUS_BUILD=1)
target_link_libraries(Instrument102 PRIVATE tlvst_102)
set_target_properties(Instrument102 PROPERTIES
  PREFIX ""
  OUTPUT_NAME "${MORV_PRODUCT_NAME}"
  SUFFIX ".vst3"
  LIBRARY_OUTPUT_DIRECTORY "${MORV_PREVIOUS_DIR}")
