# SPDX-License-Identifier: GPL-3.0-or-later
# The event loop of nimbolo-cli serve in the test's own process.
nimbolo_add_test(serve_loop_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ServeLoopTest.cpp
  LIBS nimbolo_serve)
target_include_directories(serve_loop_test PRIVATE ${PROJECT_SOURCE_DIR})
