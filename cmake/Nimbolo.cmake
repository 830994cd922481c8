# Helpers shared by every subsystem's CMakeLists.txt.

# nimbolo_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per unit; every TEST in it becomes a CTest case.
function(nimbolo_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
