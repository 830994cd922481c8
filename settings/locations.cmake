# SPDX-License-Identifier: GPL-3.0-or-later
# The locations database and the built-in station list: data/locations.txt
# is compiled in as LocationString through a generated source, and the
# stations' coordinates (made from the same Debian data) as
# StationCoordinatesString; the towns of the place search (GeoNames' cities
# from Debian's libgeonames, tools/make-towns) as TownsString.

# Compiles `text` in as `symbol` and its length `lengthSymbol`, in the
# generated source `source`.
function(nimbolo_embed_text text source symbol lengthSymbol comment)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${text} -DOUTPUT=${source} -DSYMBOL=${symbol}
            -DLENGTH_SYMBOL=${lengthSymbol} -P ${CMAKE_CURRENT_SOURCE_DIR}/EmbedText.cmake
    DEPENDS ${text} ${CMAKE_CURRENT_SOURCE_DIR}/EmbedText.cmake
    COMMENT "${comment}"
    VERBATIM)
endfunction()

set(location_text ${PROJECT_SOURCE_DIR}/data/locations.txt)
set(location_source ${CMAKE_CURRENT_BINARY_DIR}/LocationString.cpp)
nimbolo_embed_text(${location_text} ${location_source} LocationString kLocationStringLength
  "Embedding the built-in station list")
set(coordinates_text ${PROJECT_SOURCE_DIR}/data/station-coordinates.txt)
set(coordinates_source ${CMAKE_CURRENT_BINARY_DIR}/StationCoordinatesString.cpp)
nimbolo_embed_text(${coordinates_text} ${coordinates_source} StationCoordinatesString
  kStationCoordinatesLength "Embedding the stations' coordinates")
set(towns_text ${PROJECT_SOURCE_DIR}/data/towns.txt)
set(towns_source ${CMAKE_CURRENT_BINARY_DIR}/TownsString.cpp)
nimbolo_embed_text(${towns_text} ${towns_source} TownsString kTownsLength
  "Embedding the towns of the place search")
target_sources(nimbolo_settings PRIVATE
  NearestStations.cpp
  WPlaces.cpp
  SettingsDirectory.cpp
  StationCoordinates.cpp
  WLocations.cpp
  WTowns.cpp
  WLocator.cpp
  ${location_source}
  ${coordinates_source}
  ${towns_source}
)

if(NIMBOLO_TESTS)
  nimbolo_add_test(locations_tests
    SOURCES tests/WLocationsTest.cpp tests/StationCoordinatesTest.cpp
    LIBS nimbolo_settings)
  nimbolo_add_test(towns_tests
    SOURCES tests/NearestStationsTest.cpp tests/WTownsTest.cpp tests/WPlacesTest.cpp
    LIBS nimbolo_settings)
  target_compile_definitions(locations_tests PRIVATE
    NIMBOLO_LOCATIONS_TXT="${location_text}")
  # "Use my location" against a stand-in GeoClue on a private system-style
  # bus (NIMBOLO_SYSTEM_PYTHON: platform/deskbar/CMakeLists.txt).
  nimbolo_add_test(locator_tests SOURCES tests/WLocatorTest.cpp LIBS nimbolo_settings)
  target_compile_definitions(locator_tests PRIVATE
    NIMBOLO_SYSTEM_PYTHON="${NIMBOLO_SYSTEM_PYTHON}"
    NIMBOLO_GEOCLUE_SERVICE="${CMAKE_CURRENT_SOURCE_DIR}/tests/geoclue_service.py")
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
    add_test(NAME station_coordinates_regenerate
      COMMAND sh -c "[ -r /usr/share/weather-util/stations.gz ] || exit 77; \"$0\" \"$1\" --locations \"$2\" | cmp - \"$3\""
              ${PYTHON3} ${PROJECT_SOURCE_DIR}/tools/make-station-coordinates ${location_text}
              ${coordinates_text})
    set_tests_properties(station_coordinates_regenerate PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
    # The towns need both Debian data packages (the library is read through
    # ctypes; nothing of it is built in).
    add_test(NAME towns_regenerate
      COMMAND sh -c "[ -r /usr/share/weather-util/places.gz ] || exit 77; \"$0\" -c 'import ctypes; ctypes.CDLL(\"libgeonames.so.0\")' 2>/dev/null || exit 77; \"$0\" \"$1\" | cmp - \"$2\""
              ${PYTHON3} ${PROJECT_SOURCE_DIR}/tools/make-towns ${towns_text})
    set_tests_properties(towns_regenerate PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  endif()
endif()
