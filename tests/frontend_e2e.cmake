# End to end under Xvfb: the real program with the default image (caption, card, keys, pause,
# resize, close, a rejected key layout file).
if(TARGET lumbrek-testcard)
  lumbrek_e2e_test(NAME frontend_program_e2e TIMEOUT 180
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/e2e/program_test.py
    ARGS ${CMAKE_BINARY_DIR}/image/lumbrek-testcard)
  # It takes screenshots a fixed 100 ms after a resize: alone, so that no other test slows the
  # program's paint.
  set_tests_properties(frontend_program_e2e PROPERTIES RUN_SERIAL TRUE)
  # Letter keys under a second X keyboard layout (French, then Russian).
  lumbrek_e2e_test(NAME frontend_keyboard_layout_e2e TIMEOUT 120
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/e2e/keyboard_layout_test.py
    ARGS ${CMAKE_BINARY_DIR}/image/lumbrek-testcard)
  # Start-up: no usable display, closed standard streams, the window class, stop signals at every
  # moment of start-up, Wayland.
  lumbrek_e2e_test(NAME frontend_startup_e2e TIMEOUT 300
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/e2e/startup_test.py
    ARGS ${CMAKE_BINARY_DIR}/image/lumbrek-testcard)
  # A desktop that stops answering (session bus, window manager, compositor, X server), a session
  # bus started on demand, and the signal state of the processes the program starts.
  lumbrek_e2e_test(NAME frontend_desktop_e2e TIMEOUT 240
    SCRIPT ${CMAKE_CURRENT_LIST_DIR}/e2e/desktop_test.py
    ARGS ${CMAKE_BINARY_DIR}/image/lumbrek-testcard)
endif()
