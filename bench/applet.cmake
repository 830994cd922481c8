# SPDX-License-Identifier: GPL-3.0-or-later
# The applet as a whole process on an X display: start-up times, threads,
# memory, idle CPU and the opening of the preferences window. Run it with
# bench/applet-figures, which provides Xvfb, the sample service and the
# settings. Goals: first frame < 15 ms and at most twice that of a bare
# Xlib window, first temperature < 100 ms, peak RSS <= 7 MiB, at most 6
# threads, 0.00 % idle CPU, preferences < 50 ms.
find_package(X11 REQUIRED)
if(X11_XTest_FOUND)
  add_executable(bench_applet_figures ${CMAKE_CURRENT_LIST_DIR}/applet_figures.cpp)
  target_link_libraries(bench_applet_figures PRIVATE X11::X11 X11::Xtst)
  # The yardstick the applet's first frame is measured against.
  add_executable(bench_bare_window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
  target_link_libraries(bench_bare_window PRIVATE X11::X11)
endif()
