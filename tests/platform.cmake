# Unit tests of the class library and its scripted back end, the key-code table, and one real
# SDL run under Xvfb.
add_executable(platform_tests
  ${CMAKE_CURRENT_LIST_DIR}/platform_application_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform_timer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform_stretch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/platform_keycodes_test.cpp)
target_link_libraries(platform_tests PRIVATE lumbrek_platform_scripted GTest::gtest_main)
gtest_discover_tests(platform_tests)

# A small SDL program that paints a known picture; the Xvfb test drives it.
add_executable(platform_xvfb_demo ${CMAKE_CURRENT_LIST_DIR}/platform_xvfb_demo.cpp)
target_link_libraries(platform_xvfb_demo PRIVATE lumbrek_platform_sdl)

lumbrek_e2e_test(NAME platform_sdl_xvfb TIMEOUT 120
  SCRIPT ${CMAKE_CURRENT_LIST_DIR}/e2e/platform_sdl_test.py ARGS $<TARGET_FILE:platform_xvfb_demo>)
