# Turns one binary file into a C++ source with the bytes as a constant array.
# Called as: cmake -DIN=<file> -DOUT=<source> -DSYM=<symbol> -P embed.cmake
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(name "${IN}" NAME)
file(WRITE "${OUT}" "// Generated from ${name} at build time.\n#include <cstddef>\n"
  "extern const unsigned char ${SYM}[] = {${bytes}};\n"
  "extern const std::size_t ${SYM}_size = ${size};\n")
