# Speed of the 8080 interpreter in emulated T-states per host second.
add_executable(bench_cpu bench_cpu.cpp)
target_include_directories(bench_cpu PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_cpu PRIVATE lumbrek_core benchmark::benchmark)
target_compile_definitions(bench_cpu PRIVATE LUMBREK_SHARED_DIR="${LUMBREK_SHARED_DIR}")
