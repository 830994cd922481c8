# SPDX-License-Identifier: GPL-3.0-or-later
# No folder includes the headers of a folder above it (tools/check-layers).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layering
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check-layers ${PROJECT_SOURCE_DIR})

# Every source file names its licence in its first comment (tools/check-licence).
add_test(NAME licence_lines
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check-licence ${PROJECT_SOURCE_DIR})
