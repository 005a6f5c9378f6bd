# The 8080 interpreter: every opcode's effect and T-states, the flag rules over all operands, the
# memory-map edge cases, and the classic CPU test programs from the shared data folder.
add_executable(cpu_test
  cpu_edge_test.cpp
  cpu_flags_test.cpp
  cpu_opcode_test.cpp
  cpu_programs_test.cpp
)
target_link_libraries(cpu_test PRIVATE lumbrek_core GTest::gtest_main)
target_compile_definitions(cpu_test PRIVATE LUMBREK_SHARED_DIR="${LUMBREK_SHARED_DIR}")
if(NOT LUMBREK_SANITIZE)
  # The full exerciser runs for tens of seconds even optimised; sanitised builds skip it.
  target_compile_definitions(cpu_test PRIVATE LUMBREK_FULL_EXERCISER=1)
endif()
gtest_discover_tests(cpu_test PROPERTIES TIMEOUT 900)
