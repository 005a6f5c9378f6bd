# Assembles the test card with pasmo in 8080 mode. pasmo exits 0 on warnings, and each warning
# marks an instruction outside the 8080 set, so any warning fails the build and leaves no output.
# Run as: cmake -DPASMO=... -DSOURCE=... -DOUTPUT=... -DSYMBOLS=... -P assemble.cmake
execute_process(
  COMMAND "${PASMO}" --w8080 --bin "${SOURCE}" "${OUTPUT}" "${SYMBOLS}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR out MATCHES "WARNING" OR err MATCHES "WARNING")
  file(REMOVE "${OUTPUT}" "${SYMBOLS}")
  message(FATAL_ERROR "pasmo failed on ${SOURCE} (exit ${result}):\n${out}${err}")
endif()
