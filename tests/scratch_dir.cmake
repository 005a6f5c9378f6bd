# The tests' scratch space (scratch_dir.h): where it is made, and that it goes with all it holds.
add_executable(scratch_dir_test scratch_dir_test.cpp)
target_link_libraries(scratch_dir_test PRIVATE GTest::gtest_main)
gtest_discover_tests(scratch_dir_test)
