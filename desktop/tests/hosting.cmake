# The view's archive and the tray's errors, on the headless display.
target_sources(desktop_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/HostingTest.cpp)

# The applet in its hosts on a private X server (the XEmbed tray, the
# StatusNotifierItem tray on a private session bus, the desktop shelf,
# colour drops), driving the nimbolo program itself.
nimbolo_add_test(desktop_hosting_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostingX11Test.cpp ${CMAKE_CURRENT_LIST_DIR}/HostingSniTest.cpp
  LIBS nimbolo_desktop X11)
# The stand-in StatusNotifierItem watcher runs on the system's python3, the
# one Debian's python3-dbus and python3-gi are for.
find_program(NIMBOLO_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
target_compile_definitions(desktop_hosting_tests PRIVATE
  NIMBOLO_PROGRAM="$<TARGET_FILE:nimbolo>" NIMBOLO_CLI="$<TARGET_FILE:nimbolo-cli>"
  NIMBOLO_SYSTEM_PYTHON="${NIMBOLO_SYSTEM_PYTHON}"
  NIMBOLO_STATUS_WATCHER="${PROJECT_SOURCE_DIR}/platform/deskbar/tests/status_watcher.py")
add_dependencies(desktop_hosting_tests nimbolo nimbolo-cli)
