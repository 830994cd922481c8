# SPDX-License-Identifier: GPL-3.0-or-later
# The station list in an outline list inside a scroll view: 2,600 items
# filled and first drawn (goal < 20 ms), and a page scrolled and redrawn
# with the whole tree expanded (goal < 2 ms). Headless by default; the X11
# rows run when $DISPLAY is set (for example under Xvfb).
nimbolo_add_bench(bench_widgets
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets_bench.cpp
  LIBS nimbolo_platform)
