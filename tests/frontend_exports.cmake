# The program's dynamic symbol table: the machine's entry points by name, and nothing else; and a
# library preloaded into the program that finds them by name and by version from inside it.
if(TARGET lumbrek_program)
  if(LUMBREK_SANITIZE)
    set(lumbrek_exports_mode sanitized)
  else()
    set(lumbrek_exports_mode plain)
  endif()
  add_library(frontend_exports_probe MODULE frontend_exports_probe.cpp)
  target_link_libraries(frontend_exports_probe PRIVATE ${CMAKE_DL_LIBS})
  set(lumbrek_exports_programs $<TARGET_FILE:lumbrek_program>)
  if(TARGET lumbrek-testcard)
    list(APPEND lumbrek_exports_programs ${CMAKE_BINARY_DIR}/image/lumbrek-testcard)
  endif()
  add_test(NAME frontend_exports
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/frontend_exports_test.py
            ${lumbrek_exports_mode} $<TARGET_FILE:frontend_exports_probe> ${lumbrek_exports_programs})
endif()
