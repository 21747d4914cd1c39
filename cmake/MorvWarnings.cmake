# Compile options for the project's own targets. Textures must reproduce bit for bit, so no
# fast-math and no contraction into fused multiply-adds; x86-64-v2 is the oldest supported CPU.
add_library(morv_options INTERFACE)
target_compile_options(morv_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror
  -ffp-contract=off -fno-fast-math -march=x86-64-v2 -mtune=generic)
target_include_directories(morv_options INTERFACE ${PROJECT_SOURCE_DIR})
if(WIN32)
  target_compile_definitions(morv_options INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                             _WIN32_WINNT=0x0A00)
  target_link_options(morv_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()

# morv_target(name): applies the project's options to a target.
function(morv_target name)
  target_link_libraries(${name} PRIVATE morv_options)
endfunction()
