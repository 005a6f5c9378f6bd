# The front-end library: colour table and key layout tables. The rest of the front end adds its
# sources to it from its own fragments with target_sources(lumbrek_frontend PRIVATE ...).
add_library(lumbrek_frontend STATIC
  ${CMAKE_CURRENT_LIST_DIR}/color_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_layout.cpp
)
target_include_directories(lumbrek_frontend PUBLIC
  ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_SOURCE_DIR}/platform  # forms.h
)
target_link_libraries(lumbrek_frontend PUBLIC lumbrek_core)
if(TARGET lumbrek_platform)
  target_link_libraries(lumbrek_frontend PUBLIC lumbrek_platform)
endif()
