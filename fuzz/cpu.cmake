# libFuzzer target for the 8080 interpreter: arbitrary memory, latches, registers and budget.
add_executable(fuzz_cpu fuzz_cpu.cpp)
target_link_libraries(fuzz_cpu PRIVATE lumbrek_core)
target_link_options(fuzz_cpu PRIVATE -fsanitize=fuzzer)

# `run-fuzzers` runs every fuzz target for $FUZZ_SECONDS (default 60) seconds, read when it runs.
if(NOT TARGET run-fuzzers)
  add_custom_target(run-fuzzers)
endif()
set(fuzz_cpu_corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/cpu)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/run-fuzz_cpu.sh
  "#!/bin/sh\n"
  "mkdir -p '${fuzz_cpu_corpus}'\n"
  "exec \"$1\" -max_total_time=\${FUZZ_SECONDS:-60} -print_final_stats=1 '${fuzz_cpu_corpus}'\n")
add_custom_target(run-fuzz_cpu
  COMMAND sh ${CMAKE_CURRENT_BINARY_DIR}/run-fuzz_cpu.sh $<TARGET_FILE:fuzz_cpu>
  DEPENDS fuzz_cpu
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  USES_TERMINAL
  VERBATIM)
add_dependencies(run-fuzzers run-fuzz_cpu)
