# Controls, text, scrolling, lists, outline lists and tabs.
target_sources(nimbolo_platform PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/Invoker.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ControlLook.cpp
)
