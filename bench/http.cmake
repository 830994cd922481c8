# SPDX-License-Identifier: GPL-3.0-or-later
# The HTTP library over loopback against its peers: a 100 MiB body through
# HTTP_Io::Read next to curl on the same nginx, and nimbolo-cli serve under
# wrk with 50 connections.
nimbolo_add_bench(bench_http
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/http_loopback.cpp
  LIBS nimbolo_http)
target_include_directories(bench_http PRIVATE ${PROJECT_SOURCE_DIR})
if(TARGET nimbolo-cli)
  add_dependencies(bench_http nimbolo-cli)
  target_compile_definitions(bench_http PRIVATE NIMBOLO_CLI="$<TARGET_FILE:nimbolo-cli>")
endif()
