# End to end under Xvfb: the real program with the default image (caption, card, keys, pause,
# resize, close, a rejected key layout file).
find_package(Python3 COMPONENTS Interpreter)
find_program(LUMBREK_XVFB Xvfb)
if(TARGET lumbrek-testcard AND Python3_FOUND AND LUMBREK_XVFB)
  add_test(NAME frontend_program_e2e
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/e2e/program_test.py
            ${CMAKE_BINARY_DIR}/image/lumbrek-testcard)
  set_tests_properties(frontend_program_e2e PROPERTIES LABELS e2e TIMEOUT 180)
  if(LUMBREK_SANITIZE)
    # The system's D-Bus library, which SDL loads, keeps a buffer to the end of the process.
    set(lsan_suppressions ${CMAKE_CURRENT_BINARY_DIR}/frontend_e2e_lsan.supp)
    file(WRITE ${lsan_suppressions} "leak:libdbus-1.so\n")
    set_tests_properties(frontend_program_e2e PROPERTIES
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${lsan_suppressions}")
  endif()
endif()
