# Tests of the screen refresh, the main window and start-up on the scripted window system.
if(TARGET lumbrek_platform_scripted)
  add_executable(frontend_window_test
    frontend_screen_test.cpp
    frontend_window_test.cpp
    frontend_startup_test.cpp
  )
  target_link_libraries(frontend_window_test PRIVATE
    lumbrek_frontend lumbrek_platform_scripted GTest::gtest_main)
  gtest_discover_tests(frontend_window_test)
endif()
