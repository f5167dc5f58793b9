# What an installation holds, and the Debian package made of it (scripts/package runs CPack).
#
#   /usr/libexec/tolvmonitor/  TolvMonitor, TolvarenaSVC beside it (the window finds it there),
#                              TolvSenhaDev, TolvRestaurar
#   /usr/bin/tolvmonitor       opens the window with administrator rights (pkexec from a desktop)
#   /usr/sbin/tolvsenhadev     TolvSenhaDev under a command name
#   /usr/sbin/tolvrestaurar    TolvRestaurar under a command name
#   /usr/share/...             desktop entry, icon, polkit action, manual pages, documentation
#
# The root folder /opt/tolvarena is no file of the package: postinst creates it, so that removing
# or purging the package never takes the settings, logs and backups with it.

set(TOLV_PACOTE_FONTES ${CMAKE_SOURCE_DIR}/packaging)
set(TOLV_PACOTE_GERADOS ${CMAKE_BINARY_DIR}/packaging)
# The package installs below /usr; the polkit action names the program by its absolute path.
set(TOLV_PACOTE_PREFIXO /usr)
set(TOLV_PROGRAMAS_DIR libexec/tolvmonitor)
set(TOLV_DOC_DIR share/doc/tolvmonitor)
set(TOLV_PACOTE_MANTENEDOR "Equipe Tolvarena <pacotes@tolvarena.invalid>"
    CACHE STRING "Maintainer field of the Debian package (name <address>)")

# Rendered from the one drawing at build time, in the sizes the hicolor icon theme looks for. The
# build tree's share/ is laid out as an installed one, so a run from the build finds the icon too.
find_program(TOLV_RSVG_CONVERT rsvg-convert)
if(NOT TOLV_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) renders the program's icon; "
                        "run scripts/setup")
endif()
set(TOLV_ICONE_SVG ${TOLV_PACOTE_FONTES}/tolvmonitor.svg)
set(TOLV_ICONES)
foreach(tamanho 16 22 24 32 48 64 128 256)
    set(pasta share/icons/hicolor/${tamanho}x${tamanho}/apps)
    set(png ${CMAKE_BINARY_DIR}/${pasta}/tolvmonitor.png)
    add_custom_command(
        OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${pasta}
        COMMAND ${TOLV_RSVG_CONVERT} --width ${tamanho} --height ${tamanho} --output ${png}
                ${TOLV_ICONE_SVG}
        DEPENDS ${TOLV_ICONE_SVG}
        COMMENT "Rendering the ${tamanho}x${tamanho} icon"
        VERBATIM)
    list(APPEND TOLV_ICONES ${png})
    install(FILES ${png} DESTINATION ${pasta})
endforeach()
install(FILES ${TOLV_ICONE_SVG} DESTINATION share/icons/hicolor/scalable/apps)
add_custom_target(tolv_icone ALL DEPENDS ${TOLV_ICONES})

# Debian wants documentation and manual pages compressed, without a time stamp in the gzip header.
set(TOLV_COMPRIMIDOS)
function(tolv_comprimir origem nome destino)
    set(copia ${TOLV_PACOTE_GERADOS}/gz/${nome})
    add_custom_command(
        OUTPUT ${copia}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${origem} ${copia}
        COMMAND gzip -9nf ${copia}
        DEPENDS ${origem}
        VERBATIM)
    install(FILES ${copia}.gz DESTINATION ${destino})
    set(TOLV_COMPRIMIDOS ${TOLV_COMPRIMIDOS} ${copia}.gz PARENT_SCOPE)
endfunction()

# The changelog's date is the build's: scripts/package sets SOURCE_DATE_EPOCH to the last commit,
# which string(TIMESTAMP) honours, so the same tree gives the same package.
string(TIMESTAMP TOLV_PACOTE_DATA "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(modelo changelog tolvmonitor.1 tolvsenhadev.8 tolvrestaurar.8
               org.tolvarena.monitor.policy)
    configure_file(${TOLV_PACOTE_FONTES}/${modelo}.in ${TOLV_PACOTE_GERADOS}/${modelo} @ONLY)
endforeach()

tolv_comprimir(${TOLV_PACOTE_GERADOS}/changelog changelog ${TOLV_DOC_DIR})
tolv_comprimir(${CMAKE_SOURCE_DIR}/README.md README.md ${TOLV_DOC_DIR})
tolv_comprimir(${TOLV_PACOTE_GERADOS}/tolvmonitor.1 tolvmonitor.1 share/man/man1)
tolv_comprimir(${TOLV_PACOTE_GERADOS}/tolvsenhadev.8 tolvsenhadev.8 share/man/man8)
tolv_comprimir(${TOLV_PACOTE_GERADOS}/tolvrestaurar.8 tolvrestaurar.8 share/man/man8)

add_custom_target(tolv_pacote_arquivos ALL DEPENDS ${TOLV_COMPRIMIDOS})

install(TARGETS TolvMonitor TolvarenaSVC TolvSenhaDev TolvRestaurar
        RUNTIME DESTINATION ${TOLV_PROGRAMAS_DIR})
install(PROGRAMS ${TOLV_PACOTE_FONTES}/tolvmonitor DESTINATION bin)
file(CREATE_LINK ../${TOLV_PROGRAMAS_DIR}/TolvSenhaDev ${TOLV_PACOTE_GERADOS}/tolvsenhadev SYMBOLIC)
install(FILES ${TOLV_PACOTE_GERADOS}/tolvsenhadev DESTINATION sbin)
file(CREATE_LINK ../${TOLV_PROGRAMAS_DIR}/TolvRestaurar ${TOLV_PACOTE_GERADOS}/tolvrestaurar SYMBOLIC)
install(FILES ${TOLV_PACOTE_GERADOS}/tolvrestaurar DESTINATION sbin)
install(FILES ${TOLV_PACOTE_FONTES}/tolvmonitor.desktop DESTINATION share/applications)
install(FILES ${TOLV_PACOTE_GERADOS}/org.tolvarena.monitor.policy
        DESTINATION share/polkit-1/actions)
install(FILES ${TOLV_PACOTE_FONTES}/copyright DESTINATION ${TOLV_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvmonitor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${TOLV_PACOTE_PREFIXO})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitor of the Tolvarena ERP")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "TolvMonitor looks after a Tolvarena ERP installation beside its MariaDB\n"
    "or MySQL server. From one window an administrator installs, starts and\n"
    "stops the companion service MonTolvarenaSVC, runs the task batch (database\n"
    "backup, usage statistics, overview report and activity-log upload), and\n"
    "edits the monitor's settings.\n"
    "\n"
    "The settings, activity logs and backups live in /opt/tolvarena, which the\n"
    "package creates and never removes.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TOLV_PACOTE_MANTENEDOR})
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs load or run without linking to it: the QMYSQL plugin, the dump tool, the
# Tahoma-compatible fonts the window is drawn with, the CA store that mail over TLS verifies
# against (libcurl only recommends it), pkexec, which the desktop entry goes through, and the
# hicolor theme's index, without which Qt finds no icon in the theme's folders.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-mysql, mariadb-client, fonts-wine, ca-certificates, pkexec, hicolor-icon-theme")
# "Abrir Services.msc" opens a terminal; "Abrir Log" opens the log with the desktop's default
# application.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xterm | x-terminal-emulator, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${TOLV_PACOTE_FONTES}/postinst ${TOLV_PACOTE_FONTES}/prerm ${TOLV_PACOTE_FONTES}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
