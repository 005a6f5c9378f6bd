# An image fragment works whatever its name sorts as: a fresh build of a copy of the source tree,
# with the test card's fragment copied as image/aaa.cmake, builds lumbrek-aaa carrying its image.
# It compiles the program once more (two jobs), so it runs in the optimised build only.
if(NOT LUMBREK_SANITIZE)
  add_test(NAME image_fragment_order
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/fragment_order_test.py
      ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/fragment-order ${CMAKE_COMMAND}
      -G "${CMAKE_GENERATOR}" -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
      -DLUMBREK_SHARED_DIR=${LUMBREK_SHARED_DIR})
  set_tests_properties(image_fragment_order PROPERTIES TIMEOUT 900 PROCESSORS 2)
endif()
