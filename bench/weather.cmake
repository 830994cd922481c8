# METAR decoding and forecast extraction throughput.
nimbolo_add_bench(bench_weather
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/weather_decode.cpp
  LIBS nimbolo_weather_patterns)
target_compile_definitions(bench_weather PRIVATE
  NIMBOLO_WEATHER_TEST_DATA="${PROJECT_SOURCE_DIR}/weather/tests/data")
