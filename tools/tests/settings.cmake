# SPDX-License-Identifier: GPL-3.0-or-later
# nimbolo-cli settings against a settings directory of its own.
add_test(NAME cli_settings
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/settings_cli_test.sh $<TARGET_FILE:nimbolo-cli>)
set_tests_properties(cli_settings PROPERTIES TIMEOUT 60)
