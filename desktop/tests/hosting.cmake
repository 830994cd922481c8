# SPDX-License-Identifier: GPL-3.0-or-later
# The view's archive and the tray's errors, on the headless display.
target_sources(desktop_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/HostingTest.cpp)

# The applet in its hosts on a private X server (the XEmbed tray, the
# StatusNotifierItem tray on a private session bus, the desktop shelf,
# colour drops, the alerts' notifications), driving the nimbolo program
# itself.
nimbolo_add_test(desktop_hosting_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostingX11Test.cpp ${CMAKE_CURRENT_LIST_DIR}/HostingSniTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HostingPanelsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgramX11Test.cpp ${CMAKE_CURRENT_LIST_DIR}/ProgramNotifyTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TrayX11Test.cpp ${CMAKE_CURRENT_LIST_DIR}/KeyboardWalkTest.cpp
  LIBS nimbolo_desktop X11)
# The stand-in StatusNotifierItem watcher of the tray's tests and the
# stand-in notification server (NIMBOLO_SYSTEM_PYTHON:
# platform/deskbar/CMakeLists.txt).
target_compile_definitions(desktop_hosting_tests PRIVATE
  NIMBOLO_PROGRAM="$<TARGET_FILE:nimbolo>" NIMBOLO_CLI="$<TARGET_FILE:nimbolo-cli>"
  NIMBOLO_SYSTEM_PYTHON="${NIMBOLO_SYSTEM_PYTHON}"
  NIMBOLO_STATUS_WATCHER="${PROJECT_SOURCE_DIR}/platform/deskbar/tests/status_watcher.py"
  NIMBOLO_PEER_ITEM="${PROJECT_SOURCE_DIR}/platform/deskbar/tests/peer_item.py"
  NIMBOLO_NOTIFICATION_SERVER="${PROJECT_SOURCE_DIR}/platform/deskbar/tests/notification_server.py"
  NIMBOLO_ATSPI_CLIENT="${PROJECT_SOURCE_DIR}/platform/accessibility/tests/atspi_client.py")
add_dependencies(desktop_hosting_tests nimbolo nimbolo-cli)

# Settings that are never lost: a Save followed by a signal or the X server's
# end, and a change made by nimbolo-cli while the applet runs.
add_test(NAME settings_kept
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/settings_kept_test.sh $<TARGET_FILE:nimbolo>
          $<TARGET_FILE:nimbolo-cli> ${PROJECT_SOURCE_DIR}/data/sample-service)
set_tests_properties(settings_kept PROPERTIES TIMEOUT 180)
