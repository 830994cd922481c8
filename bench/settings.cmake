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
endif()
