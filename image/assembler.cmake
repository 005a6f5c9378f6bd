# The assembler the images' programs are written for: pasmo, run in 8080 mode by each image's build
# (see testcard/assemble.cmake). Image fragments use it as ${LUMBREK_PASMO}.
find_program(LUMBREK_PASMO pasmo REQUIRED)
