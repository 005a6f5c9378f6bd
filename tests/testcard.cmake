# The default machine image (the test card): its composed bytes, and the card run headless through
# the machine core.
add_executable(testcard_test testcard_test.cpp)
target_link_libraries(testcard_test PRIVATE lumbrek_core GTest::gtest_main)
target_compile_definitions(testcard_test PRIVATE
  LUMBREK_TESTCARD_IMAGE="${CMAKE_BINARY_DIR}/image/testcard.img")
add_dependencies(testcard_test testcard_image)
gtest_discover_tests(testcard_test)

# End to end under Xvfb: keys pressed with xdotool light their cells in the real program's window.
# The screenshots stay in the build tree for a person to look at.
lumbrek_e2e_test(NAME testcard_e2e TIMEOUT 120
  SCRIPT ${CMAKE_CURRENT_LIST_DIR}/e2e/testcard_test.py
  ARGS ${CMAKE_BINARY_DIR}/image/lumbrek-testcard ${CMAKE_BINARY_DIR}/e2e-screenshots/testcard)
