# SPDX-License-Identifier: GPL-3.0-or-later
# The locations database, built as the preferences window builds it at every
# opening. Goal: under 2 ms for the built-in list.
if(TARGET nimbolo_settings)
  nimbolo_add_bench(bench_locations
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/locations.cpp
    LIBS nimbolo_settings)
endif()

# The place search: opening it and one key of the worst query (a single
# letter). Goal: under 10 ms a key.
if(TARGET nimbolo_settings)
  nimbolo_add_bench(bench_towns
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/towns.cpp
    LIBS nimbolo_settings)
  # The peer in the same run, where its headers are installed: libgeonames'
  # own search over the same cities (GLib; the benchmark only).
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(GEONAMES QUIET IMPORTED_TARGET geonames)
  endif()
  if(GEONAMES_FOUND)
    target_link_libraries(bench_towns PRIVATE PkgConfig::GEONAMES)
    target_compile_definitions(bench_towns PRIVATE NIMBOLO_BENCH_GEONAMES=1)
  endif()
endif()
