# Tests that talk to switches run on the test bench: a network namespace
# with a veth pair whose far end is served by kelvSim. scripts/bench-run.sh
# brings the bench up, runs the command inside a namespace that holds only
# the near end of the pair, and tears everything down afterwards.
set(KELV_BENCH_RUN ${CMAKE_SOURCE_DIR}/scripts/bench-run.sh)

# kelv_add_bench_test(NAME name TARGET target [PROFILE demo] [ENV k=v ...] [TIMEOUT s]
#                     [SIM_ARGS arg ...])   SIM_ARGS go to kelvSim, e.g. --pcap FILE
function(kelv_add_bench_test)
  cmake_parse_arguments(ARG "" "NAME;TARGET;PROFILE;TIMEOUT" "ENV;SIM_ARGS" ${ARGN})
  set(sim_args)
  foreach(arg ${ARG_SIM_ARGS})
    list(APPEND sim_args --sim-arg ${arg})
  endforeach()
  if(NOT ARG_PROFILE)
    set(ARG_PROFILE demo)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${ARG_NAME}
           COMMAND ${KELV_BENCH_RUN} --sim $<TARGET_FILE:kelvSim> --profile ${ARG_PROFILE} ${sim_args}
                   -- $<TARGET_FILE:${ARG_TARGET}>)
  set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS bench
                       ENVIRONMENT "${ARG_ENV}")
endfunction()
