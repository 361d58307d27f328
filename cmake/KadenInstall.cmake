# Where `cmake --install` puts the two programs, and the .deb packages that
# CPack makes of them (`scripts/package`):
#   client  kaden; its library, its print preview and its module folder
#           under <libdir>/kaden; the desktop entry and the icon
#   server  kaden-server
# The installed client finds its library and its modules relative to its own
# folder, so the tree works under any prefix (and in a DESTDIR).
include(GNUInstallDirs)

set(KADEN_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/kaden)
set(KADEN_INSTALL_PLUGINDIR ${KADEN_INSTALL_LIBDIR}/plugins)
if(WIN32)
    # Windows finds a program's libraries beside it: everything in bin/,
    # the modules in bin/plugins/ (windeployqt adds Qt beside them).
    set(KADEN_INSTALL_LIBDIR ${CMAKE_INSTALL_BINDIR})
    set(KADEN_INSTALL_PLUGINDIR ${CMAKE_INSTALL_BINDIR}/plugins)
endif()
file(RELATIVE_PATH kaden_lib_from_bin /${CMAKE_INSTALL_BINDIR} /${KADEN_INSTALL_LIBDIR})
file(RELATIVE_PATH kaden_plugins_from_bin /${CMAKE_INSTALL_BINDIR} /${KADEN_INSTALL_PLUGINDIR})

# The module folder, relative to the executable's: app/PluginDirs.cpp reads it.
target_compile_definitions(kaden_common INTERFACE KADEN_PLUGIN_DIR_FROM_BIN="${kaden_plugins_from_bin}")

set_target_properties(kaden PROPERTIES INSTALL_RPATH "$ORIGIN/${kaden_lib_from_bin}")
set_target_properties(kaden_client PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS kaden RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
# (COMPONENT belongs to the kind of file before it: each kind names its own.)
install(TARGETS kaden_client
        LIBRARY DESTINATION ${KADEN_INSTALL_LIBDIR} COMPONENT client
        RUNTIME DESTINATION ${KADEN_INSTALL_LIBDIR} COMPONENT client)
# The print preview module sits beside the library, which finds it there.
if(TARGET kaden_print_preview)
    set_target_properties(kaden_print_preview PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS kaden_print_preview LIBRARY DESTINATION ${KADEN_INSTALL_LIBDIR} COMPONENT client)
endif()
install(DIRECTORY DESTINATION ${KADEN_INSTALL_PLUGINDIR} COMPONENT client)
if(UNIX AND NOT ANDROID)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/kaden.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT client)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/kaden.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT client)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/kaden.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps COMPONENT client)
endif()

if(ANDROID)
    set_property(TARGET kaden APPEND PROPERTY QT_ANDROID_EXTRA_LIBS $<TARGET_FILE:kaden_client>)
endif()

# The module slot: a plugin target named here is built into the folder the
# client searches in the build tree (<build>/src/plugins) and installed into
# the one it searches when installed. It links kaden_client, which sits one
# folder up.
set(KADEN_PLUGIN_TARGETS subharaikakuninmc)
foreach(plugin ${KADEN_PLUGIN_TARGETS})
    if(TARGET ${plugin})
        set_target_properties(${plugin} PROPERTIES
            LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/src/plugins
            RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/src/plugins
            INSTALL_RPATH "$ORIGIN/..")
        install(TARGETS ${plugin}
                LIBRARY DESTINATION ${KADEN_INSTALL_PLUGINDIR} COMPONENT client
                RUNTIME DESTINATION ${KADEN_INSTALL_PLUGINDIR} COMPONENT client)
        # An Android package carries the module among its own libraries.
        if(ANDROID)
            set_property(TARGET kaden APPEND PROPERTY QT_ANDROID_EXTRA_LIBS $<TARGET_FILE:${plugin}>)
        endif()
    endif()
endforeach()

if(TARGET kaden-server)
    install(TARGETS kaden-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
endif()

# ---- packages
# The maintainer named in both packages and their changelogs: the one set
# here, else the Debian tools' DEBFULLNAME and DEBEMAIL, else the source
# tree's git identity.
set(kaden_maintainer "")
if(DEFINED ENV{DEBEMAIL} AND "$ENV{DEBEMAIL}" MATCHES "<")
    set(kaden_maintainer "$ENV{DEBEMAIL}")
elseif(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
    set(kaden_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} config user.name
                        OUTPUT_VARIABLE git_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} config user.email
                        OUTPUT_VARIABLE git_email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(git_name AND git_email)
            set(kaden_maintainer "${git_name} <${git_email}>")
        endif()
    endif()
endif()
set(KADEN_PACKAGE_MAINTAINER "${kaden_maintainer}" CACHE STRING
    "Maintainer of the Debian packages, as \"Name <address>\"")
if(NOT KADEN_PACKAGE_MAINTAINER MATCHES "^[^<]+ <[^@ ]+@[^> ]+\\.[^> ]+>$")
    message(WARNING "KADEN_PACKAGE_MAINTAINER is not \"Name <address>\" (\"${KADEN_PACKAGE_MAINTAINER}\"): "
                    "the packages name no one to write to")
endif()

# What Debian keeps of each package in share/doc/<package> (copyright,
# changelog) and its manual page, compressed at the most as Debian's tools
# do it, made at configure time.
if(UNIX AND NOT ANDROID)
    find_program(KADEN_GZIP gzip REQUIRED)
    set(kaden_docs ${CMAKE_BINARY_DIR}/package-docs)
    function(kaden_package_docs package component)
        set(KADEN_DEB_PACKAGE ${package})
        configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${kaden_docs}/${package}/changelog @ONLY)
        configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/${package}.1 ${kaden_docs}/${package}/${package}.1 COPYONLY)
        foreach(f changelog ${package}.1)
            execute_process(COMMAND ${KADEN_GZIP} -9nf ${kaden_docs}/${package}/${f} RESULT_VARIABLE rc)
            if(NOT rc EQUAL 0)
                message(FATAL_ERROR "gzip ${f} failed")
            endif()
        endforeach()
        install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${kaden_docs}/${package}/changelog.gz
                DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
        install(FILES ${kaden_docs}/${package}/${package}.1.gz
                DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
    endfunction()
    kaden_package_docs(kaden client)
    if(TARGET kaden-server)
        kaden_package_docs(kaden-server server)
    endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kaden)
set(CPACK_PACKAGE_VENDOR "kaden")
set(CPACK_PACKAGE_CONTACT "${KADEN_PACKAGE_MAINTAINER}")
# Release programs without their debugging symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client)
if(TARGET kaden-server)
    list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Libraries the programs link come from dpkg-shlibdeps; what Qt loads at
# run time is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME kaden)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION misc)
# Qt loads these at run time, so dpkg-shlibdeps cannot see them: a Japanese
# font, without which every label shows as boxes (the screens are drawn in
# Noto Sans CJK JP); a face whose kanji each have a glyph of their own, for
# the customer's copy (app/PrintSheet.cpp says why); and Qt's own texts in
# Japanese, for its dialogs.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS
    "fonts-noto-cjk | fonts-ipafont-gothic | fonts-vlgothic, fonts-ipafont-gothic | fonts-vlgothic, qt6-translations-l10n")
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
    "Member client of the appliance warranty scheme\nRegisters 5- and 8-year warranty contracts, finds them again, files refund\nclaims and keeps the member's data, against the head office's server.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME kaden-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "libqt6sql6-sqlite, libmicrohttpd12")
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "Stand-in head office of the appliance warranty scheme\nServes the scripts the member client calls over HTTP, stores in SQLite and\nseeds a demo site.")
include(CPack)
