# SPDX-License-Identifier: GPL-3.0-or-later
# BMessage::Unflatten on arbitrary bytes, in both the sized and the stream form.
nimbolo_add_fuzzer(fuzz_message
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_message.cpp
  LIBS nimbolo_platform z)

# Coverage feedback needs the library under test instrumented too.
target_compile_options(nimbolo_platform PRIVATE -fsanitize=fuzzer-no-link)
