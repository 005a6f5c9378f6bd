# End to end under Xvfb: the real program with the default image (caption, card, keys, pause,
# resize, close, a rejected key layout file).
if(TARGET lumbrek-testcard)
  lumbrek_e2e_test(NAME frontend_program_e2e TIMEOUT 180
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/e2e/program_test.py
    ARGS ${CMAKE_BINARY_DIR}/image/lumbrek-testcard)
endif()
