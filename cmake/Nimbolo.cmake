# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers shared by every subsystem's CMakeLists.txt.

# nimbolo_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per unit; every TEST in it becomes a CTest case.
function(nimbolo_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# nimbolo_compile_catalogue(<file.po> <locale dir> <language>)
# The catalogue of <language> compiled by msgfmt --check into
# <locale dir>/<language>/LC_MESSAGES/nimbolo.mo, the form gettext looks
# for; the .mo's path is returned in nimbolo_catalogue.
function(nimbolo_compile_catalogue po dir language)
  find_program(MSGFMT msgfmt REQUIRED)
  get_filename_component(po ${po} ABSOLUTE)
  set(mo ${dir}/${language}/LC_MESSAGES/nimbolo.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/${language}/LC_MESSAGES
    COMMAND ${MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po}
    COMMENT "Catalogue ${language} into ${dir}"
    VERBATIM)
  set(nimbolo_catalogue ${mo} PARENT_SCOPE)
endfunction()

# nimbolo_add_test_catalogue(<test> <language> <file.po>)
# A fixture catalogue compiled as the shipped ones are, into
# <build>/<test>-locale before the test is linked; the test finds the
# folder as NIMBOLO_TEST_LOCALEDIR.
function(nimbolo_add_test_catalogue test language po)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${test}-locale)
  nimbolo_compile_catalogue(${po} ${dir} ${language})
  set(mo ${nimbolo_catalogue})
  add_custom_target(${test}_${language}_catalogue DEPENDS ${mo})
  add_dependencies(${test} ${test}_${language}_catalogue)
  target_compile_definitions(${test} PRIVATE "NIMBOLO_TEST_LOCALEDIR=\"${dir}\"")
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

# nimbolo_add_resources(<target> [FILE <type> <id> <name> <path>]...
#                                [STRING <type> <id> <name> <text>]...)
# Stores a resource set inside the target's program file (ELF section
# .nimbolo_rsrc), where BResources finds it. <type> is a four-character code.
function(nimbolo_add_resources target)
  set(args)
  set(deps)
  set(rest ${ARGN})
  while(rest)
    list(LENGTH rest n)
    if(n LESS 5)
      message(FATAL_ERROR "nimbolo_add_resources: incomplete resource: ${rest}")
    endif()
    list(GET rest 0 kind)
    list(GET rest 1 type)
    list(GET rest 2 id)
    list(GET rest 3 name)
    list(GET rest 4 value)
    list(REMOVE_AT rest 0 1 2 3 4)
    if(kind STREQUAL "FILE")
      get_filename_component(value ${value} ABSOLUTE)
      list(APPEND args --file ${type} ${id} ${name} ${value})
      list(APPEND deps ${value})
    elseif(kind STREQUAL "STRING")
      list(APPEND args --string ${type} ${id} ${name} ${value})
    else()
      message(FATAL_ERROR "nimbolo_add_resources: FILE or STRING expected, not ${kind}")
    endif()
  endwhile()
  set(set_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.rsrc)
  add_custom_command(OUTPUT ${set_file}
    COMMAND nimbolo-rsrc ${set_file} ${args}
    DEPENDS nimbolo-rsrc ${deps}
    COMMENT "Resources of ${target}"
    VERBATIM)
  add_custom_target(${target}_resources DEPENDS ${set_file})
  add_dependencies(${target} ${target}_resources)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${set_file})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --add-section .nimbolo_rsrc=${set_file}
            --set-section-flags .nimbolo_rsrc=noload,readonly $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# Every test runs in the same fixed locale, whatever the user's LANG or
# LANGUAGE say: English texts, C formats. ctest reads this file before it
# starts any test (the tests that try a language set their own).
if(NIMBOLO_TESTS)
  set(nimbolo_test_environment ${PROJECT_BINARY_DIR}/test-environment.cmake)
  file(WRITE ${nimbolo_test_environment}
    "set(ENV{LC_ALL} C.UTF-8)\n"
    "set(ENV{LANG} C.UTF-8)\n"
    "unset(ENV{LANGUAGE})\n")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${nimbolo_test_environment})
endif()
