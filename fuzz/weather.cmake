# SPDX-License-Identifier: GPL-3.0-or-later
# parse_metar on arbitrary replies, parse_iwin on arbitrary pages and zones,
# and the group matchers and zone-line search against regexec.
nimbolo_add_fuzzer(fuzz_metar
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_metar.cpp
  LIBS nimbolo_weather)
nimbolo_add_fuzzer(fuzz_iwin
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_iwin.cpp
  LIBS nimbolo_weather)
nimbolo_add_fuzzer(fuzz_metar_matchers
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_metar_matchers.cpp
  LIBS nimbolo_weather_patterns)
# parse_alerts on arbitrary replies of the alert service.
nimbolo_add_fuzzer(fuzz_alerts
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_alerts.cpp
  LIBS nimbolo_weather)
# parse_outlook on arbitrary answers of the forecast service.
nimbolo_add_fuzzer(fuzz_forecast
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_forecast.cpp
  LIBS nimbolo_weather)

# Coverage feedback needs the libraries under test instrumented too.
target_compile_options(nimbolo_weather PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(nimbolo_settings PRIVATE -fsanitize=fuzzer-no-link)
