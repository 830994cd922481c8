# SPDX-License-Identifier: GPL-3.0-or-later
# nimbolo-cli alerts (and weather's alerts) against the sample service.
add_test(NAME cli_alerts
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/alerts_cli_test.sh $<TARGET_FILE:nimbolo-cli>
          ${PROJECT_SOURCE_DIR}/data/sample-service)
set_tests_properties(cli_alerts PROPERTIES TIMEOUT 60)
