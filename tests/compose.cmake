# lumbrek-compose, the tool that makes a machine image from an assembled program.
add_executable(compose_test compose_test.cpp)
target_link_libraries(compose_test PRIVATE GTest::gtest_main)
# strace stops the tool with a signal at a chosen system call.
find_program(LUMBREK_STRACE strace REQUIRED)
target_compile_definitions(compose_test PRIVATE LUMBREK_COMPOSE="$<TARGET_FILE:lumbrek-compose>"
                                                LUMBREK_EMBED="$<TARGET_FILE:lumbrek-embed>"
                                                LUMBREK_STRACE="${LUMBREK_STRACE}")
add_dependencies(compose_test lumbrek-compose lumbrek-embed)
gtest_discover_tests(compose_test)
