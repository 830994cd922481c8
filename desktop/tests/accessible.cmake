# SPDX-License-Identifier: GPL-3.0-or-later
# The applet on the desktop's accessibility stack, read by a pyatspi client.
nimbolo_add_test(accessible_applet_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AccessibleAppletTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AccessiblePlacesTest.cpp
  LIBS nimbolo_desktop nimbolo_http)
target_compile_definitions(accessible_applet_tests PRIVATE
  NIMBOLO_SYSTEM_PYTHON="${NIMBOLO_SYSTEM_PYTHON}"
  NIMBOLO_ATSPI_CLIENT="${PROJECT_SOURCE_DIR}/platform/accessibility/tests/atspi_client.py")
nimbolo_add_icon_resources(accessible_applet_tests)
