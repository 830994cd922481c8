# Helpers shared by every subsystem's CMakeLists.txt.

# nimbolo_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per unit; every TEST in it becomes a CTest case.
function(nimbolo_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# nimbolo_add_bench(<name> SOURCES <files...> LIBS <targets...>)
# A Google Benchmark program; run it by hand (build/bench/<name>).
function(nimbolo_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# nimbolo_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
# A libFuzzer target; needs clang (cmake --preset fuzz).
function(nimbolo_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()
