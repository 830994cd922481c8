# SPDX-License-Identifier: GPL-3.0-or-later
# nimbolo-cli places locate against a stand-in GeoClue on a private
# system-style bus (NIMBOLO_SYSTEM_PYTHON: platform/deskbar/CMakeLists.txt).
nimbolo_add_test(places_locate_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/PlacesLocateTest.cpp
  LIBS nimbolo_platform)
target_compile_definitions(places_locate_test PRIVATE
  NIMBOLO_CLI="$<TARGET_FILE:nimbolo-cli>"
  NIMBOLO_SYSTEM_PYTHON="${NIMBOLO_SYSTEM_PYTHON}"
  NIMBOLO_GEOCLUE_SERVICE="${PROJECT_SOURCE_DIR}/settings/tests/geoclue_service.py")
add_dependencies(places_locate_test nimbolo-cli)
