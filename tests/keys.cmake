# Tests of the key layout tables, the matrix codes and the key layout file.
add_executable(frontend_keys_test keys_test.cpp keys_file_test.cpp)
target_link_libraries(frontend_keys_test PRIVATE lumbrek_frontend GTest::gtest_main)
gtest_discover_tests(frontend_keys_test)
