# SPDX-License-Identifier: GPL-3.0-or-later
# The stations the README names, against the sample service (python3).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME cli_readme_stations
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tests/readme_stations_test.py
          $<TARGET_FILE:nimbolo-cli> ${PROJECT_SOURCE_DIR})
set_tests_properties(cli_readme_stations PROPERTIES TIMEOUT 120)
