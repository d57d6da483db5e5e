# Runs one benchmark at its smoke size (cmake -P): PROGRAM under WINE_RUN
# with the comma-separated ARGS. Fails when the program fails or prints no
# ratio line.
string(REPLACE "," ";" ARGS "${ARGS}")
# The output goes through files, not pipes: a Wine process the benchmark
# starts (the desktop, at the first window of a run) inherits its output
# and lives until the run's end, and a pipe would be waited for that long.
set(out "${PROGRAM}.smoke-output.txt")
set(err "${PROGRAM}.smoke-errors.txt")
execute_process(COMMAND ${WINE_RUN} ${PROGRAM} ${ARGS} RESULT_VARIABLE result OUTPUT_FILE "${out}"
                ERROR_FILE "${err}")
file(READ "${out}" output)
file(READ "${err}" errors)
file(REMOVE "${out}" "${err}")
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${result}\n${errors}")
endif()
if(NOT output MATCHES "ratio")
  message(FATAL_ERROR "${PROGRAM} printed no ratio line\n${errors}")
endif()
