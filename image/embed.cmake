# The image build step: the lumbrek-embed tool, and lumbrek_embed_image() that makes a copy of a
# built executable carrying a given machine image.

add_executable(lumbrek-embed ${CMAKE_CURRENT_LIST_DIR}/embed_image.cpp)
target_include_directories(lumbrek-embed PRIVATE ${PROJECT_SOURCE_DIR}/core)  # image constants only
target_link_libraries(lumbrek-embed PRIVATE lumbrek_image_files)

# lumbrek_embed_image(OUTPUT_NAME SOURCE_TARGET IMAGE_FILE IMAGE_DEPENDS_TARGET)
#
# At build time, copies the executable of SOURCE_TARGET to ${CMAKE_BINARY_DIR}/image/OUTPUT_NAME
# and writes IMAGE_FILE into the copy. OUTPUT_NAME is also the name of the custom target, which is
# part of ALL. IMAGE_DEPENDS_TARGET is the target that produces IMAGE_FILE (may be empty when the
# image is a source file). The copy is patched under a temporary name and renamed at the end, so
# a failed step leaves no stale output that a later build would take as up to date.
function(lumbrek_embed_image OUTPUT_NAME SOURCE_TARGET IMAGE_FILE IMAGE_DEPENDS_TARGET)
  if(NOT TARGET ${SOURCE_TARGET})
    message(FATAL_ERROR "lumbrek_embed_image(${OUTPUT_NAME}): no target ${SOURCE_TARGET} to copy")
  endif()
  set(output "${CMAKE_BINARY_DIR}/image/${OUTPUT_NAME}")
  set(partial "${CMAKE_BINARY_DIR}/image/${OUTPUT_NAME}.partial")
  set(depends ${SOURCE_TARGET} lumbrek-embed "${IMAGE_FILE}")
  if(IMAGE_DEPENDS_TARGET)
    list(APPEND depends ${IMAGE_DEPENDS_TARGET})
  endif()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:${SOURCE_TARGET}>" "${partial}"
    COMMAND $<TARGET_FILE:lumbrek-embed> "${partial}" "${IMAGE_FILE}"
    COMMAND ${CMAKE_COMMAND} -E rename "${partial}" "${output}"
    DEPENDS ${depends}
    COMMENT "Writing ${IMAGE_FILE} into image/${OUTPUT_NAME}"
    VERBATIM)
  add_custom_target(${OUTPUT_NAME} ALL DEPENDS "${output}")
endfunction()
