# Tests of the colour table.
add_executable(frontend_colors_test colors_test.cpp)
target_link_libraries(frontend_colors_test PRIVATE lumbrek_frontend GTest::gtest_main)
gtest_discover_tests(frontend_colors_test)
