# SPDX-License-Identifier: GPL-3.0-or-later
# Extracts every marked text of the programs, the desktop entry and the
# AppStream metadata into a message template.
#   cmake -DSOURCE_DIR=<tree> -DOUTPUT=<file.pot> [-DVERSION=<v>] -P extract.cmake
# The sources are found afresh at every run, so that a new file's texts
# cannot be missed by a list nobody updated. Tests are not shown to users.
find_program(XGETTEXT xgettext REQUIRED)
if(NOT SOURCE_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "extract.cmake: SOURCE_DIR and OUTPUT are required")
endif()

set(sources)
foreach(folder platform http settings weather desktop tools)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR}
    ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  list(FILTER found EXCLUDE REGEX "(^|/)tests/")
  list(APPEND sources ${found})
endforeach()
list(SORT sources)
list(APPEND sources desktop/nimbolo.desktop dist/org.nimbolo.nimbolo.metainfo.xml.in)

get_filename_component(out_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
string(REPLACE ";" "\n" listing "${sources}")
set(files_from ${OUTPUT}.files)
file(WRITE ${files_from} "${listing}\n")
if(NOT VERSION)
  set(VERSION "")
endif()
execute_process(
  COMMAND ${XGETTEXT} --from-code=UTF-8 --add-comments=TRANSLATORS:
          --keyword=_ --keyword=N_ --keyword=C_:1c,2 --keyword=P_:1,2
          --package-name=nimbolo --package-version=${VERSION}
          --copyright-holder=The\ Nimbolo\ developers
          --msgid-bugs-address=https://nimbolo.org/issues
          --files-from=${files_from} --output=${OUTPUT}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE rc)
file(REMOVE ${files_from})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "xgettext failed (${rc})")
endif()
