# SPDX-License-Identifier: GPL-3.0-or-later
# The settings file on a full file system.
add_test(NAME cli_settings_full_disk
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/settings_full_disk_test.sh $<TARGET_FILE:nimbolo-cli>)
set_tests_properties(cli_settings_full_disk PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77)
