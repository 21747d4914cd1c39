# morv_logo_icon(target output [SIZE...]): has `target` depend on the logo icon file `output`,
# drawn at build time by tools/logo-icon (default sizes 16, 24, 32, 48 and 256). A resource
# script that includes the file also needs it in its OBJECT_DEPENDS.
function(morv_logo_icon target output)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${MORV_LOGO_ICON_TOOL} "${output}" ${ARGN}
    DEPENDS ${MORV_LOGO_ICON_DEPENDS}
    COMMENT "Drawing the logo icon ${output}"
    VERBATIM)
  get_filename_component(_name "${output}" NAME_WE)
  add_custom_target(${target}_${_name}_icon DEPENDS "${output}")
  add_dependencies(${target} ${target}_${_name}_icon)
endfunction()
