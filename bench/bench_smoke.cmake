# The benchmarks stay alive: `./lv test` runs each of them once at a tiny
# size (label "smoke", which `./lv bench` leaves out, as `./lv test` leaves
# out "bench"). The run must end well, which each benchmark makes it only
# when its own results check out, and print its ratio lines; no time is
# looked at.
# lv_bench_smoke(<bench> [arguments...])
function(lv_bench_smoke name)
  cmake_parse_arguments(S "" "" "" ${ARGN})
  # the arguments travel as one, comma-separated
  string(REPLACE ";" "," arguments "${S_UNPARSED_ARGUMENTS}")
  add_test(NAME ${name}_smoke
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DARGS=${arguments}
                   -DWINE_RUN=${CMAKE_SOURCE_DIR}/tools/wine-run -P ${CMAKE_SOURCE_DIR}/bench/run_smoke.cmake
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(${name}_smoke PROPERTIES LABELS smoke TIMEOUT 900)
endfunction()
