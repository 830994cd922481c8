# SPDX-License-Identifier: GPL-3.0-or-later
# The condition pictures as resources of a program file.
#
# nimbolo_add_icon_resources(<target>) stores in <target>'s program file the
# 'BBMP' resources 0-19 (flattened BBitmap archives, made by the
# nimbolo_icons target of data/CMakeLists.txt) and the application
# signature "application/x-vnd.Quarvel-Nimbolo" ('MIMS' "NIMBOLO:APP_SIG"), by
# which ChooseBitmap finds the program file. Any folder may call it, before
# or after data/ is read; each includes this file for itself, since the
# variables below belong to the including folder.

set(NIMBOLO_APP_SIGNATURE "application/x-vnd.Quarvel-Nimbolo")
set(NIMBOLO_ICON_DIR ${PROJECT_BINARY_DIR}/data/icons)
# Resource names in id order: the large picture at the even id, the small
# one at the odd id after it.
set(NIMBOLO_ICON_NAMES
  "l blank" "s blank" "l update" "s update" "l sun" "s sun" "l part" "s part"
  "l cloud" "s cloud" "l rain" "s rain" "l snow" "s snow" "l light" "s light"
  "l moon" "s moon" "l moon part" "s moon part")
# The last id (the names above and IconArt.h's kIconCount agree with it).
set(NIMBOLO_LAST_ICON_ID 19)

# The archive files, in id order.
function(nimbolo_icon_files out)
  set(files)
  foreach(id RANGE ${NIMBOLO_LAST_ICON_ID})
    list(APPEND files ${NIMBOLO_ICON_DIR}/${id}.bbmp)
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(nimbolo_add_icon_resources target)
  set(args)
  foreach(id RANGE ${NIMBOLO_LAST_ICON_ID})
    list(GET NIMBOLO_ICON_NAMES ${id} name)
    list(APPEND args FILE BBMP ${id} ${name} ${NIMBOLO_ICON_DIR}/${id}.bbmp)
  endforeach()
  nimbolo_add_resources(${target} ${args}
    STRING MIMS 1 NIMBOLO:APP_SIG ${NIMBOLO_APP_SIGNATURE})
  # The archives come from another folder's command: order by target.
  add_dependencies(${target}_resources nimbolo_icons)
endfunction()
