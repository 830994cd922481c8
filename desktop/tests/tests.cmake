# SPDX-License-Identifier: GPL-3.0-or-later
# Tests of the applet: the icon's geometry, and the applet's windows on the
# headless display with a weather service of the tests on loopback.
nimbolo_add_test(desktop_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AlertNotifierTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AlertNotifyViewTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AlertsTabTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AutostartTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ForecastTabTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ForecastChartTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IconLayoutTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SpokenNameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StatusIconTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TrayIconTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppletWindowsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppletGesturesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StatusLineTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/InstanceTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FirstStartTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NotifiedAlertsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlacesSwitchTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlaceRecordsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PrefsPlacesTest.cpp
  LIBS nimbolo_desktop nimbolo_http)
# The stand-in notification server of the alerts' notifications
# (NIMBOLO_SYSTEM_PYTHON: platform/deskbar/CMakeLists.txt).
target_compile_definitions(desktop_tests PRIVATE
  NIMBOLO_SYSTEM_PYTHON="${NIMBOLO_SYSTEM_PYTHON}"
  NIMBOLO_GEOCLUE_SERVICE="${PROJECT_SOURCE_DIR}/settings/tests/geoclue_service.py"
  NIMBOLO_NOTIFICATION_SERVER="${PROJECT_SOURCE_DIR}/platform/deskbar/tests/notification_server.py"
  NIMBOLO_SAMPLE_SERVICE="${PROJECT_SOURCE_DIR}/data/sample-service"
  NIMBOLO_CATALOGUES="${PROJECT_BINARY_DIR}/share/locale")
# The shipped catalogues, for the choices their translators made.
add_dependencies(desktop_tests nimbolo_translations)
# The condition pictures and the signature, as in the program file.
nimbolo_add_icon_resources(desktop_tests)
include(${CMAKE_CURRENT_LIST_DIR}/hosting.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/accessible.cmake)

# The information window and the alerts with a pseudo-translation of every
# marked text, made by the test with gettext's tools, on a private X server
# at 1x and 2x.
nimbolo_add_test(desktop_translated_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TranslatedWindowsTest.cpp
  LIBS nimbolo_desktop nimbolo_http X11)
target_compile_definitions(desktop_translated_tests PRIVATE
  NIMBOLO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  NIMBOLO_PSEUDO_TRANSLATE="${PROJECT_SOURCE_DIR}/tools/pseudo-translate")
nimbolo_add_icon_resources(desktop_translated_tests)
