# lumbrek-compose, the tool that makes a machine image from an assembled program.
add_executable(compose_test compose_test.cpp)
target_link_libraries(compose_test PRIVATE GTest::gtest_main)
target_compile_definitions(compose_test PRIVATE LUMBREK_COMPOSE="$<TARGET_FILE:lumbrek-compose>")
add_dependencies(compose_test lumbrek-compose)
gtest_discover_tests(compose_test)
