# nimbolo-cli decode and forecast against recorded replies and pages.
add_test(NAME cli_weather
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/weather_cli_test.sh $<TARGET_FILE:nimbolo-cli>)
set_tests_properties(cli_weather PROPERTIES TIMEOUT 60)
