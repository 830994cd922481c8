# SPDX-License-Identifier: GPL-3.0-or-later
# nimbolo-cli forecast --hourly/--daily against the sample service.
add_test(NAME cli_outlook
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/outlook_cli_test.sh $<TARGET_FILE:nimbolo-cli>
          ${PROJECT_SOURCE_DIR}/data/sample-service)
set_tests_properties(cli_outlook PROPERTIES TIMEOUT 60)
