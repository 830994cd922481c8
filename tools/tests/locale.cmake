# SPDX-License-Identifier: GPL-3.0-or-later
# What nimbolo-cli writes to files and the network under a user's locale.
add_test(NAME cli_locale
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/locale_cli_test.sh $<TARGET_FILE:nimbolo-cli>)
set_tests_properties(cli_locale PROPERTIES TIMEOUT 60)
