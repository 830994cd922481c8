# SPDX-License-Identifier: GPL-3.0-or-later
# The metadata (with its translations) against its validators, the manual pages against groff and
# the programs' --help, and the Debian package built, installed, run and
# removed.
add_test(NAME dist_metadata
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/metadata_test.sh
          ${PROJECT_BINARY_DIR}/share/metainfo/org.nimbolo.nimbolo.metainfo.xml
          ${PROJECT_BINARY_DIR}/share/applications/nimbolo.desktop)
add_test(NAME dist_manuals
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/manuals_test.sh
          $<TARGET_FILE:nimbolo> $<TARGET_FILE:nimbolo-cli> ${CMAKE_CURRENT_BINARY_DIR}/man)
# The package build is a whole build of its own: run alone, so that it does
# not starve the tests that wait for windows and servers.
add_test(NAME dist_package
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/package_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(dist_package PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)
set_tests_properties(dist_metadata dist_manuals PROPERTIES TIMEOUT 60)
