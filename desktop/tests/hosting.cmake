# The view's archive and the tray's errors, on the headless display.
target_sources(desktop_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/HostingTest.cpp)

# The applet in its hosts on a private X server (the tray, the desktop
# shelf, colour drops), driving the nimbolo program itself.
nimbolo_add_test(desktop_hosting_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostingX11Test.cpp
  LIBS nimbolo_desktop X11)
target_compile_definitions(desktop_hosting_tests PRIVATE
  NIMBOLO_PROGRAM="$<TARGET_FILE:nimbolo>" NIMBOLO_CLI="$<TARGET_FILE:nimbolo-cli>")
add_dependencies(desktop_hosting_tests nimbolo nimbolo-cli)
