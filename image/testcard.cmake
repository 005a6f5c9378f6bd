# The default machine image: the keyboard and colour test card, assembled with pasmo, composed into
# an image, and written into a copy of the program as lumbrek-testcard. It uses what the tool
# fragments define (see CMakeLists.txt): the assembler, lumbrek-compose and lumbrek_embed_image().

set(testcard_dir ${CMAKE_BINARY_DIR}/image)
set(testcard_source ${CMAKE_CURRENT_LIST_DIR}/testcard/testcard.asm)
set(testcard_bin ${testcard_dir}/testcard.bin)
set(testcard_img ${testcard_dir}/testcard.img)
set(testcard_load 0x8000)  # the source's ORG; its entry point is its first byte

add_custom_command(
  OUTPUT ${testcard_bin} ${testcard_dir}/testcard.sym
  COMMAND ${CMAKE_COMMAND} -E make_directory ${testcard_dir}
  COMMAND ${CMAKE_COMMAND} -DPASMO=${LUMBREK_PASMO} -DSOURCE=${testcard_source}
          -DOUTPUT=${testcard_bin} -DSYMBOLS=${testcard_dir}/testcard.sym
          -P ${CMAKE_CURRENT_LIST_DIR}/testcard/assemble.cmake
  DEPENDS ${testcard_source} ${CMAKE_CURRENT_LIST_DIR}/testcard/assemble.cmake
  COMMENT "Assembling the test card"
  VERBATIM)

add_custom_command(
  OUTPUT ${testcard_img}
  COMMAND lumbrek-compose --load ${testcard_load} --entry ${testcard_load}
          --output ${testcard_img} ${testcard_bin}
  DEPENDS lumbrek-compose ${testcard_bin}
  COMMENT "Composing the test card image"
  VERBATIM)

add_custom_target(testcard_image ALL DEPENDS ${testcard_img})
lumbrek_embed_image(lumbrek-testcard lumbrek_program ${testcard_img} testcard_image)
