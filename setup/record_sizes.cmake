# Writes the byte sizes of the embedded standalone program and previous module as a header:
# cmake -DSTANDALONE=<file> -DPREVIOUS=<file> -DOUT=<header> -P record_sizes.cmake
file(SIZE "${STANDALONE}" standalone_size)
file(SIZE "${PREVIOUS}" previous_size)
file(WRITE "${OUT}.tmp"
  "// Generated when the setup is built: the sizes of the files it embeds.\n"
  "#pragma once\n\n#include <cstdint>\n\nnamespace repair {\n\n"
  "inline constexpr std::uint32_t standalonePayloadSize = ${standalone_size}u;\n"
  "inline constexpr std::uint32_t previousModulePayloadSize = ${previous_size}u;\n\n"
  "}  // namespace repair\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
