# SPDX-License-Identifier: GPL-3.0-or-later
# How long the weather record's destructor takes while its update thread
# is blocked in each of its waiting states (loopback services only).
nimbolo_add_bench(bench_weather_update
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/weather_update.cpp
  LIBS nimbolo_weather)
