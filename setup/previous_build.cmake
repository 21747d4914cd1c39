# The previous plug-in release, build 102: the plug-in's and the editor's sources built a second
# time as that build (subtitle "INSTRUMENT  /  102", version 1.0.0.102, MORV_PREVIOUS_BUILD set so
# that its editor takes drops through WM_DROPFILES only). The setup never installs it; it only
# recognises an old install by its bytes.
set(MORV_PREVIOUS_DIR "${CMAKE_BINARY_DIR}/previous-build" CACHE INTERNAL "")
set(MORV_PREVIOUS_MODULE_FILE "${MORV_PREVIOUS_DIR}/${MORV_MODULE_FILE}" CACHE INTERNAL "")

# The libraries that differ between the builds, built again here with the same sources, options
# and links, each link to one of them going to its build-102 copy.
set(MORV_PREVIOUS_LIBRARIES morv_editor morv_editor_win morv_plugin)

function(morv_previous_library original)
  get_target_property(dir ${original} SOURCE_DIR)
  get_target_property(sources ${original} SOURCES)
  set(absolute "")
  foreach(source ${sources})
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${dir}/${source}")
    endif()
    list(APPEND absolute "${source}")
  endforeach()
  add_library(${original}_102 STATIC ${absolute})
  morv_target(${original}_102)
  target_compile_definitions(${original}_102 PRIVATE MORV_PREVIOUS_BUILD=1)
  get_target_property(includes ${original} INCLUDE_DIRECTORIES)
  if(includes)
    target_include_directories(${original}_102 PUBLIC ${includes})
  endif()
  get_target_property(links ${original} LINK_LIBRARIES)
  if(NOT links)
    set(links "")
  endif()
  foreach(link ${links})
    if(link IN_LIST MORV_PREVIOUS_LIBRARIES)
      set(link ${link}_102)
    endif()
    target_link_libraries(${original}_102 PUBLIC ${link})
  endforeach()
endfunction()

# Source properties are per directory: this one holds only for the libraries built here.
set_source_files_properties(${PROJECT_SOURCE_DIR}/editor/painter.cpp PROPERTIES
  COMPILE_DEFINITIONS "MORV_INSTRUMENT_SUBTITLE=\"INSTRUMENT  /  102\"")
foreach(library ${MORV_PREVIOUS_LIBRARIES})
  morv_previous_library(${library})
endforeach()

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
target_link_libraries(Instrument102 PRIVATE morv_plugin_102)
set_target_properties(Instrument102 PROPERTIES
  PREFIX ""
  OUTPUT_NAME "${MORV_PRODUCT_NAME}"
  SUFFIX ".vst3"
  LIBRARY_OUTPUT_DIRECTORY "${MORV_PREVIOUS_DIR}")
