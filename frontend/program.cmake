# The screen refresh, the main window, start-up and the program itself. `lumbrek_program` is the
# linked executable before any machine image is written into it; image/ makes one executable per
# image from it.
target_sources(lumbrek_frontend PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
)

if(TARGET lumbrek_platform_sdl)
  add_executable(lumbrek_program
    ${CMAKE_CURRENT_LIST_DIR}/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/exports.cpp
  )
  target_link_libraries(lumbrek_program PRIVATE lumbrek_frontend lumbrek_platform_sdl lumbrek_core)
  # Export exactly these names; the keyboard row readers twice, as two symbol versions, the
  # interpreter's the default one.
  set(lumbrek_exports_script ${CMAKE_CURRENT_LIST_DIR}/exports.ver)
  # The C++ run time is linked in, so that its template instantiations in the program are not
  # exported for the shared one to bind to.
  target_link_options(lumbrek_program PRIVATE
    -static-libstdc++ -static-libgcc
    "LINKER:--version-script=${lumbrek_exports_script}"
    "LINKER:--export-dynamic-symbol=i8080_do_opcodes"
    "LINKER:--export-dynamic-symbol=do_read"
    "LINKER:--export-dynamic-symbol=ResetComp"
    "LINKER:--export-dynamic-symbol=SetMem48669"
    "LINKER:--export-dynamic-symbol=fkbd_base@*"
    "LINKER:--export-dynamic-symbol=fkbd_ext@*"
  )
  set_property(TARGET lumbrek_program APPEND PROPERTY LINK_DEPENDS ${lumbrek_exports_script})
endif()
