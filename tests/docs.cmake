# The programmer's reference (docs/programming.md) and the README, read at test time and compared
# with the built-in key layout tables, the colour table, the test card's palettes and the image
# lumbrek-compose writes.
add_executable(docs_test docs_test.cpp)
target_link_libraries(docs_test PRIVATE lumbrek_frontend GTest::gtest_main)
target_compile_definitions(docs_test PRIVATE
  LUMBREK_PROGRAMMING_DOC="${PROJECT_SOURCE_DIR}/docs/programming.md"
  LUMBREK_README="${PROJECT_SOURCE_DIR}/README.md"
  LUMBREK_TESTCARD_IMAGE="${CMAKE_BINARY_DIR}/image/testcard.img"
  LUMBREK_COMPOSE="$<TARGET_FILE:lumbrek-compose>")
add_dependencies(docs_test lumbrek-compose testcard_image)
gtest_discover_tests(docs_test)
