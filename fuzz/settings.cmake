# SPDX-License-Identifier: GPL-3.0-or-later
# WLocations on arbitrary locations-file contents.
nimbolo_add_fuzzer(fuzz_locations
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_locations.cpp
  LIBS nimbolo_settings)
target_compile_options(nimbolo_settings PRIVATE -fsanitize=fuzzer-no-link)
