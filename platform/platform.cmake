# The class library of forms.h (no window system), the scripted back end for tests and the SDL2
# back end for the program. Only lumbrek_platform_sdl includes SDL.
add_library(lumbrek_platform STATIC
  ${CMAKE_CURRENT_LIST_DIR}/forms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_streams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stretch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keycodes.cpp)
target_include_directories(lumbrek_platform PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_library(lumbrek_platform_scripted STATIC ${CMAKE_CURRENT_LIST_DIR}/scripted_backend.cpp)
target_link_libraries(lumbrek_platform_scripted PUBLIC lumbrek_platform)

find_package(SDL2 QUIET)
if(TARGET SDL2::SDL2)
  set(LUMBREK_SDL2_LIB SDL2::SDL2)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
  set(LUMBREK_SDL2_LIB PkgConfig::SDL2)
endif()
add_library(lumbrek_platform_sdl STATIC ${CMAKE_CURRENT_LIST_DIR}/sdl_backend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sdl_quit_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/child_processes.cpp)
target_link_libraries(lumbrek_platform_sdl PUBLIC lumbrek_platform PRIVATE ${LUMBREK_SDL2_LIB})
# Xlib beside SDL: the window's X11 class hint is set through it.
find_package(X11 REQUIRED)
target_link_libraries(lumbrek_platform_sdl PRIVATE X11::X11)
