# SPDX-License-Identifier: GPL-3.0-or-later
# nimbolo-cli serve (with curl as its client) and nimbolo-cli fetch.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME cli_http
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/http_cli_test.py
          $<TARGET_FILE:nimbolo-cli>)
set_tests_properties(cli_http PROPERTIES TIMEOUT 120)
