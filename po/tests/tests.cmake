# SPDX-License-Identifier: GPL-3.0-or-later
# The template against the sources, each shipped language complete.
add_test(NAME po_template_current
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/template_test.sh ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR})
set(po_tests po_template_current)
foreach(lang IN LISTS NIMBOLO_LANGUAGES)
  add_test(NAME po_complete_${lang}
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/complete_test.sh ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR} ${lang})
  list(APPEND po_tests po_complete_${lang})
endforeach()
set_tests_properties(${po_tests} PROPERTIES TIMEOUT 60)
