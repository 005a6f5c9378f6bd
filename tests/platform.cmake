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

find_package(Python3 COMPONENTS Interpreter)
find_program(LUMBREK_XVFB Xvfb)
if(Python3_FOUND AND LUMBREK_XVFB)
  add_test(NAME platform_sdl_xvfb
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/e2e/platform_sdl_test.py
            $<TARGET_FILE:platform_xvfb_demo>)
  # SDL starts D-Bus, whose library keeps a buffer LeakSanitizer counts as lost.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/platform_lsan.supp "leak:libdbus-1.so\n")
  set_tests_properties(platform_sdl_xvfb PROPERTIES LABELS e2e TIMEOUT 120 ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_BINARY_DIR}/platform_lsan.supp")
endif()
