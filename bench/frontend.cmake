# Speed of the screen refresh and of one emulation tick.
add_executable(bench_frontend bench_frontend.cpp)
target_link_libraries(bench_frontend PRIVATE lumbrek_frontend lumbrek_platform_sdl benchmark::benchmark)
