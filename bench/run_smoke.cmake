# Runs one benchmark at its smoke size (cmake -P): PROGRAM under WINE_RUN
# with the comma-separated ARGS. Fails when the program fails or prints no
# ratio line.
string(REPLACE "," ";" ARGS "${ARGS}")
execute_process(COMMAND ${WINE_RUN} ${PROGRAM} ${ARGS} RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${result}\n${errors}")
endif()
if(NOT output MATCHES "ratio")
  message(FATAL_ERROR "${PROGRAM} printed no ratio line\n${errors}")
endif()
