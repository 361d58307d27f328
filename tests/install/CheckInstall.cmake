# cmake -DBUILD=<build dir> -DPREFIX=<empty folder> -DLIBDIR=<libdir> -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
# By component, as the packages take them: a file outside both is in neither.
foreach(component client server)
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component ${component}
                    RESULT_VARIABLE rc OUTPUT_QUIET)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "cmake --install --component ${component} failed (${rc})")
    endif()
endforeach()

set(missing)
foreach(f bin/kaden bin/kaden-server ${LIBDIR}/kaden/libkaden_client.so ${PRINT_MODULE}
          share/applications/kaden.desktop
          share/icons/hicolor/scalable/apps/kaden.svg share/icons/hicolor/256x256/apps/kaden.png)
    if(NOT EXISTS ${PREFIX}/${f})
        list(APPEND missing ${f})
    endif()
endforeach()
if(NOT IS_DIRECTORY ${PREFIX}/${LIBDIR}/kaden/plugins)
    list(APPEND missing ${LIBDIR}/kaden/plugins/)
endif()
if(missing)
    message(FATAL_ERROR "not installed: ${missing}")
endif()

# The desktop entry starts the installed program with the installed icon.
file(STRINGS ${PREFIX}/share/applications/kaden.desktop entry)
foreach(line "Exec=kaden" "Icon=kaden" "Type=Application")
    if(NOT "${line}" IN_LIST entry)
        message(FATAL_ERROR "kaden.desktop has no line ${line}")
    endif()
endforeach()

# Started from the installed tree, away from the build tree: the client
# finds its library there (a wrong run path fails here).
execute_process(COMMAND ${PREFIX}/bin/kaden --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "kaden [0-9]")
    message(FATAL_ERROR "installed kaden --version: ${rc} ${out} ${err}")
endif()
# The refund confirmation module, loaded by the installed client as its main
# menu loads it: from the installed module folder, found through the folder
# compiled into the client (a module not installed, or the wrong folder
# compiled in, fails here, whatever the build tree holds).
file(REAL_PATH ${PREFIX}/${LIBDIR}/kaden/plugins/subharaikakuninmc.so module)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=KADEN_PLUGIN_DIR ${PREFIX}/bin/kaden --check-module
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "module subharaikakuninmc: ${module}\n")
    message(FATAL_ERROR "installed kaden --check-module: ${rc} ${out} ${err}")
endif()
# The stand-in runs one admin step on a fresh database and ends.
execute_process(COMMAND ${PREFIX}/bin/kaden-server --db ${PREFIX}/check.sqlite --outbox
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${PREFIX}/check.sqlite)
    message(FATAL_ERROR "installed kaden-server --outbox: ${rc} ${out} ${err}")
endif()
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${PREFIX}/bin/kaden
     RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved)
foreach(lib ${resolved})
    if(lib MATCHES "libkaden_client" AND NOT lib MATCHES "^${PREFIX}/")
        message(FATAL_ERROR "installed kaden takes its library from ${lib}")
    endif()
endforeach()
message(STATUS "installed into ${PREFIX}: programs start, the module loads, desktop entry and icon in place")
