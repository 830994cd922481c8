# SPDX-License-Identifier: GPL-3.0-or-later
# The notified-alerts file of the desktop notifications on arbitrary contents.
nimbolo_add_fuzzer(fuzz_notified_alerts
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_notified_alerts.cpp
  LIBS nimbolo_desktop)
target_compile_options(nimbolo_desktop PRIVATE -fsanitize=fuzzer-no-link)
