# Builds the fuzz targets (tests/fuzz) with clang for the short runs of the
# test suite: cmake -DSOURCE=tests/fuzz -DBUILD=DIR -P CiBuild.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G Ninja -DCMAKE_BUILD_TYPE=Debug
                        -DCMAKE_CXX_COMPILER=clang++ ${LAUNCHER}
                RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the fuzz targets did not configure")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} -j 4 RESULT_VARIABLE built)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "the fuzz targets did not build")
endif()
