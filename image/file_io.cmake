# File handling shared by the image tools.
add_library(lumbrek_image_files STATIC ${CMAKE_CURRENT_LIST_DIR}/file_io.cpp)
target_include_directories(lumbrek_image_files PUBLIC ${CMAKE_CURRENT_LIST_DIR})
