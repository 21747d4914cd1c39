# Fails unless the PNG file FILE is WIDTH x HEIGHT pixels, read from its header's IHDR chunk.
# cmake -DFILE=... -DWIDTH=... -DHEIGHT=... -P png_size.cmake
file(READ "${FILE}" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "${FILE} is not a PNG file")
endif()
file(READ "${FILE}" size OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING "${size}" 0 8 width_hex)
string(SUBSTRING "${size}" 8 8 height_hex)
math(EXPR width "0x${width_hex}")
math(EXPR height "0x${height_hex}")
if(NOT width EQUAL WIDTH OR NOT height EQUAL HEIGHT)
  message(FATAL_ERROR "${FILE} is ${width} x ${height}, not ${WIDTH} x ${HEIGHT}")
endif()
