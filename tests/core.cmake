# Tests of the machine core (state, memory map, ports, flag table, image loading and reset), and
# of the image build step on a probe program that reports the machine state it loaded.

add_executable(core_tests
  ${CMAKE_CURRENT_LIST_DIR}/core_flag_table_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_machine_image_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_memory_map_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/core_ports_test.cpp
)
target_link_libraries(core_tests PRIVATE lumbrek_core GTest::gtest_main)
gtest_discover_tests(core_tests)

# Loads the image it carries and prints the machine state.
add_executable(lumbrek_image_probe ${CMAKE_CURRENT_LIST_DIR}/image_probe.cpp)
target_link_libraries(lumbrek_image_probe PRIVATE lumbrek_core)

set(embed_test ${CMAKE_CURRENT_LIST_DIR}/embed_test.py)

# lumbrek-embed on copies of the probe: loading, tag uniqueness, refusals, files it must not
# block on or replace and stop signals (strace sends them), rewriting.
find_program(LUMBREK_STRACE strace REQUIRED)
foreach(group ProbeTest RefusalTest SafetyTest RewriteTest)
  add_test(NAME embed.${group}
    COMMAND Python3::Interpreter ${embed_test}
      --tool $<TARGET_FILE:lumbrek-embed> --probe $<TARGET_FILE:lumbrek_image_probe>
      --strace ${LUMBREK_STRACE} --carrier $<TARGET_FILE:core_tests> ${group})
endforeach()

# The build step as the program's images use it: the probe gets a test image at build time.
set(probe_image ${CMAKE_CURRENT_BINARY_DIR}/probe_test_image.bin)
add_custom_command(
  OUTPUT ${probe_image}
  COMMAND Python3::Interpreter ${embed_test} --write-image ${probe_image}
  DEPENDS ${embed_test}
  VERBATIM)
add_custom_target(probe_test_image DEPENDS ${probe_image})
lumbrek_embed_image(lumbrek-image-probe lumbrek_image_probe ${probe_image} probe_test_image)
add_test(NAME embed.BuildStep
  COMMAND Python3::Interpreter ${embed_test}
    --check-output ${CMAKE_BINARY_DIR}/image/lumbrek-image-probe)
