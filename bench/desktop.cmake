# SPDX-License-Identifier: GPL-3.0-or-later
# One key of the preferences' town search in the window, its frame
# included. Goal: under 10 ms a key.
if(TARGET nimbolo_desktop)
  nimbolo_add_bench(bench_prefs_search
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/prefs_search.cpp
    LIBS nimbolo_desktop)
endif()
