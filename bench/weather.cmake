# SPDX-License-Identifier: GPL-3.0-or-later
# METAR decoding and forecast extraction throughput.
nimbolo_add_bench(bench_weather
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/weather_decode.cpp
  LIBS nimbolo_weather_patterns)
target_compile_definitions(bench_weather PRIVATE
  NIMBOLO_WEATHER_TEST_DATA="${PROJECT_SOURCE_DIR}/weather/tests/data")

# Reading a 1 MiB reply of the alert service.
nimbolo_add_bench(bench_alerts
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/alerts_parse.cpp
  LIBS nimbolo_weather)

# Reading a 7-day answer of the forecast service.
nimbolo_add_bench(bench_outlook
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/outlook_parse.cpp
  LIBS nimbolo_weather)
target_compile_definitions(bench_outlook PRIVATE
  NIMBOLO_SAMPLE_SERVICE="${PROJECT_SOURCE_DIR}/data/sample-service")
