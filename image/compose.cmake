# lumbrek-compose: the tool that makes a machine image from an assembled ZI-01 program.
add_executable(lumbrek-compose ${CMAKE_CURRENT_LIST_DIR}/compose_image.cpp)
target_include_directories(lumbrek-compose PRIVATE ${PROJECT_SOURCE_DIR}/core)  # image layout only
target_link_libraries(lumbrek-compose PRIVATE lumbrek_image_files)
