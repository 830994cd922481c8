# SPDX-License-Identifier: GPL-3.0-or-later
# nimbolo-cli decode and forecast against recorded replies and pages.
add_test(NAME cli_weather
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/weather_cli_test.sh $<TARGET_FILE:nimbolo-cli>)
set_tests_properties(cli_weather PROPERTIES TIMEOUT 60)

# nimbolo-cli weather over HTTPS with a throw-away CA (openssl, python3).
add_test(NAME cli_weather_https
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/weather_https_test.py
          $<TARGET_FILE:nimbolo-cli> ${PROJECT_SOURCE_DIR})
set_tests_properties(cli_weather_https PROPERTIES TIMEOUT 120)
