# The program's dynamic symbol table: the machine's entry points by name, and nothing else.
if(TARGET lumbrek_program)
  if(LUMBREK_SANITIZE)
    set(lumbrek_exports_mode sanitized)
  else()
    set(lumbrek_exports_mode plain)
  endif()
  add_test(NAME frontend_exports
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/frontend_exports_test.py
            $<TARGET_FILE:lumbrek_program> ${lumbrek_exports_mode})
endif()
