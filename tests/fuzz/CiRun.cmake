# One fuzz target for a short time, from the seeds kept in the repository
# and what earlier runs of this build found:
#   cmake -DTARGET=reply -DBUILD=DIR -DSEEDS=tests/fuzz/corpus/reply -DSECONDS=20 -P CiRun.cmake
# A crash, a leak, a sanitizer report or a broken property fails the run and
# leaves the input as BUILD/crash-TARGET-* beside its log.
set(corpus ${BUILD}/corpus/${TARGET})
file(MAKE_DIRECTORY ${corpus})
set(ENV{ASAN_OPTIONS} "detect_leaks=1:abort_on_error=1")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1")
execute_process(COMMAND ${BUILD}/fuzz_${TARGET} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
                        -print_final_stats=1 -artifact_prefix=${BUILD}/crash-${TARGET}- ${corpus} ${SEEDS}
                WORKING_DIRECTORY ${BUILD}
                RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(WRITE ${BUILD}/fuzz-${TARGET}.log "${out}")
string(REGEX MATCH "stat::number_of_executed_units: *[0-9]+" runs "${out}")
message(STATUS "fuzz_${TARGET}: ${runs} in ${SECONDS} s")
if(NOT result EQUAL 0 OR out MATCHES "ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|property failed")
    message(FATAL_ERROR "fuzz_${TARGET} found a fault (log: ${BUILD}/fuzz-${TARGET}.log):\n${out}")
endif()
