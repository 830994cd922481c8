# SPDX-License-Identifier: GPL-3.0-or-later
# nimbolo-cli's own options and the options of its subcommands.
add_test(NAME cli_options
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/options_cli_test.sh $<TARGET_FILE:nimbolo-cli>)
set_tests_properties(cli_options PROPERTIES TIMEOUT 60)
