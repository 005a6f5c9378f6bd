# lumbrek-compose: the tool that makes a machine image from an assembled ZI-01 program.
add_executable(lumbrek-compose ${CMAKE_CURRENT_LIST_DIR}/compose_image.cpp)
