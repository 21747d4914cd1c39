# The previous plug-in release, build 102: the same sources built again as that build. The setup
# never installs it; it only recognises an old install by its bytes.
set(MORV_PREVIOUS_DIR "${CMAKE_BINARY_DIR}/previous-build" CACHE INTERNAL "")
set(MORV_PREVIOUS_MODULE_FILE "${MORV_PREVIOUS_DIR}/${MORV_MODULE_FILE}" CACHE INTERNAL "")

function(morv_previous_version_resource out)
  set(MORV_FILE_VERSION_COMMAS "1,0,0,102")
  set(MORV_FILE_VERSION "1.0.0.102")
  configure_file(${PROJECT_SOURCE_DIR}/plugin/version.rc.in ${out} @ONLY)
endfunction()
morv_previous_version_resource(${CMAKE_CURRENT_BINARY_DIR}/version102.rc)

enable_language(RC)
add_library(Instrument102 MODULE ${PROJECT_SOURCE_DIR}/plugin/module.cpp ${CMAKE_CURRENT_BINARY_DIR}/version102.rc)
morv_target(Instrument102)
target_compile_definitions(Instrument102 PRIVATE MORV_BUILD_NUMBER=102)
target_link_libraries(Instrument102 PRIVATE tlvst)
set_target_properties(Instrument102 PROPERTIES
  PREFIX ""
  OUTPUT_NAME "${MORV_PRODUCT_NAME}"
  SUFFIX ".vst3"
  LIBRARY_OUTPUT_DIRECTORY "${MORV_PREVIOUS_DIR}")
