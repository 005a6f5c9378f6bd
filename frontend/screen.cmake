#The screen bitmap and its refresh, part of the front - end library.
target_sources(lumbrek_frontend PRIVATE ${CMAKE_CURRENT_LIST_DIR} / screen.cpp)
