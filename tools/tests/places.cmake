# SPDX-License-Identifier: GPL-3.0-or-later
# nimbolo-cli search and places against a settings directory of their own.
add_test(NAME cli_places
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/places_cli_test.sh $<TARGET_FILE:nimbolo-cli>)
set_tests_properties(cli_places PROPERTIES TIMEOUT 60)
