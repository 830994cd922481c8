# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-thread message delivery: throughput and round-trip latency.
nimbolo_add_bench(bench_messaging
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/messaging_bench.cpp
  LIBS nimbolo_platform)
