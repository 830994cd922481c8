# SPDX-License-Identifier: GPL-3.0-or-later
# The interface kit and display server: time from Show() to the first shown
# frame, a full redraw of a 400 × 234 window with text, and the CPU an idle
# window with a 1 Hz timer uses over 10 s. Goals: first frame < 30 ms,
# redraw < 2 ms, idle CPU < 0.1 %. Headless by default; the X11 rows run
# when $DISPLAY is set (for example under Xvfb).
nimbolo_add_bench(bench_interface
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/interface_bench.cpp
  LIBS nimbolo_platform)
