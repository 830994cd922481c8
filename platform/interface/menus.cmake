# SPDX-License-Identifier: GPL-3.0-or-later
# Menus, pop-up menus, alerts and the dragger.
target_sources(nimbolo_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/Alert.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AlertIcons.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Dragger.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/Menu.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MenuItem.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MenuField.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ModalWait.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PopUpMenu.cpp
)

if(NIMBOLO_TESTS)
  nimbolo_add_test(menus_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/PopUpMenuTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/AlertTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/DraggerTest.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/tests/MenuFieldTest.cpp
    LIBS nimbolo_platform)
endif()
