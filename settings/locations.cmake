# The locations database and the built-in station list: data/locations.txt
# is compiled in as LocationString through a generated source.
set(location_text ${PROJECT_SOURCE_DIR}/data/locations.txt)
set(location_source ${CMAKE_CURRENT_BINARY_DIR}/LocationString.cpp)
add_custom_command(OUTPUT ${location_source}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${location_text} -DOUTPUT=${location_source}
          -DSYMBOL=LocationString
          -DLENGTH_SYMBOL=kLocationStringLength -P ${CMAKE_CURRENT_SOURCE_DIR}/EmbedText.cmake
  DEPENDS ${location_text} ${CMAKE_CURRENT_SOURCE_DIR}/EmbedText.cmake
  COMMENT "Embedding the built-in station list"
  VERBATIM)
target_sources(nimbolo_settings PRIVATE
  SettingsDirectory.cpp
  WLocations.cpp
  ${location_source}
)

if(NIMBOLO_TESTS)
  nimbolo_add_test(locations_tests
    SOURCES tests/WLocationsTest.cpp
    LIBS nimbolo_settings)
  target_compile_definitions(locations_tests PRIVATE
    NIMBOLO_LOCATIONS_TXT="${location_text}")
endif()

# The committed list is exactly what the generator makes of the Debian data
# (skipped where weather-util-data is not installed).
if(NIMBOLO_TESTS)
  find_program(PYTHON3 python3)
  if(PYTHON3)
    add_test(NAME locations_regenerate
      COMMAND sh -c "[ -r /usr/share/weather-util/stations.gz ] || exit 77; \"$0\" \"$1\" | cmp - \"$2\""
              ${PYTHON3} ${PROJECT_SOURCE_DIR}/tools/make-locations ${location_text})
    set_tests_properties(locations_regenerate PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  endif()
endif()
