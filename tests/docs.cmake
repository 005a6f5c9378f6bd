# The programmer's reference (docs/programming.md) and the README, read at test time and compared
# with the built-in key layout tables, the colour table, the test card's palettes, the image
# lumbrek-compose writes, what the program writes when it cannot open its window, and what the
# image tools write when they refuse a link to a file without its name.
add_executable(docs_test docs_test.cpp)
target_link_libraries(docs_test PRIVATE lumbrek_frontend GTest::gtest_main)
target_compile_definitions(docs_test PRIVATE
  LUMBREK_PROGRAMMING_DOC="${PROJECT_SOURCE_DIR}/docs/programming.md"
  LUMBREK_README="${PROJECT_SOURCE_DIR}/README.md"
  LUMBREK_SDL_BACKEND_SOURCE="${PROJECT_SOURCE_DIR}/platform/sdl_backend.cpp"
  LUMBREK_TESTCARD_IMAGE="${CMAKE_BINARY_DIR}/image/testcard.img"
  LUMBREK_TESTCARD="${CMAKE_BINARY_DIR}/image/lumbrek-testcard"
  LUMBREK_COMPOSE="$<TARGET_FILE:lumbrek-compose>"
  LUMBREK_EMBED="$<TARGET_FILE:lumbrek-embed>"
  LUMBREK_LSAN_SUPPRESSIONS="${LUMBREK_LSAN_SUPPRESSIONS}")
add_dependencies(docs_test lumbrek-compose lumbrek-embed lumbrek-testcard testcard_image)
gtest_discover_tests(docs_test)
