# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DINPUT=<text file> -DOUTPUT=<C++ source> -DSYMBOL=<name>
#       -DLENGTH_SYMBOL=<name> -P EmbedText.cmake
#
# Writes a C++ source that defines `const char* const <SYMBOL>` pointing to
# the file's bytes plus a terminating zero, and `const size_t
# <LENGTH_SYMBOL>`, the file's length. A char array rather than a string
# literal: ISO C++ only promises literals of 65,536 characters.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR length "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(FIND "${bytes}" "0x00," zero)
if(NOT zero EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds a zero byte: the text would end there")
endif()
# 24 bytes a line (CMake's regular expressions have no {n}).
string(REPEAT "0x..," 24 line)
string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
# Bytes past 0x7f as character literals: a plain char may be signed, and
# 0xc3 in its braces would be a narrowing conversion.
string(REGEX REPLACE "0x([89a-f][0-9a-f])," "'\\\\x\\1'," bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT} by EmbedText.cmake; do not edit.\n"
  "#include <cstddef>\n\n"
  "namespace {\n"
  "const char kText[] = {\n    ${bytes}0x00};\n"
  "} // namespace\n\n"
  "extern const char* const ${SYMBOL};\n"
  "extern const size_t ${LENGTH_SYMBOL};\n"
  "const char* const ${SYMBOL} = kText;\n"
  "const size_t ${LENGTH_SYMBOL} = ${length};\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
