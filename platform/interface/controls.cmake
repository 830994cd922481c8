# SPDX-License-Identifier: GPL-3.0-or-later
# Controls, text, scrolling, lists, outline lists and tabs.
target_sources(nimbolo_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/Invoker.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ControlLook.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Control.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Button.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/CheckBox.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/StringView.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ScrollBar.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ScrollView.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Slider.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TextView.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TextControl.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ListItem.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ListView.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/OutlineListView.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TabView.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TypeAhead.cpp
)

if(NIMBOLO_TESTS)
  nimbolo_add_test(controls_tests
    SOURCES tests/ControlsTest.cpp tests/OutlineListTest.cpp tests/TextTabTest.cpp
      tests/TypeAheadTest.cpp tests/TextControlTest.cpp
    LIBS nimbolo_platform)
endif()
