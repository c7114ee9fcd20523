# Install rules and the Debian packages (scripts/package).
#
# Two packages, each a CPack component: "quorvant" (the program, the worker, their resources and help, the desktop
# entry, icons, the project files' type, AppStream metadata, manual pages) and "quorvant-server" (the script that
# makes and runs a processing server, its schema, the worker's systemd unit). Every path follows the prefix
# (/usr for a package), and the program finds its data from its own place, so `cmake --install` into any prefix or
# root works as well as a package.

set(QV_DIST_DIR ${QV_SOURCE_DIR}/dist)
set(QV_DIST_BUILD_DIR ${CMAKE_BINARY_DIR}/dist)
set(QV_APP_ID org.quorvant.Workstation)
set(QV_MAINTAINER "Orvyn <packages@orvyn.com>")

# --- the version
# Worked out at every build from the history (cmake/QvVersion.cmake), as every commit has a build number and a time
# of its own: the programs' version, the packages' version and change logs, the AppStream release. Build numbers go
# on from the last one given by hand.
set(QV_VERSION_DIR ${CMAKE_BINARY_DIR}/version)
set(QV_BUILD_NUMBER_BASE 2335)
add_custom_target(quorvant_version
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${QV_SOURCE_DIR} -DOUT_DIR=${QV_VERSION_DIR} -DRELEASE=${PROJECT_VERSION}
          -DBASE=${QV_BUILD_NUMBER_BASE} -DMETAINFO_IN=${QV_DIST_DIR}/${QV_APP_ID}.metainfo.xml.in
          -DMAINTAINER=${QV_MAINTAINER} -P ${QV_SOURCE_DIR}/cmake/QvVersion.cmake
  BYPRODUCTS ${QV_VERSION_DIR}/QvProgramVersion.cpp ${QV_VERSION_DIR}/version.cmake
             ${QV_VERSION_DIR}/quorvant/changelog ${QV_VERSION_DIR}/quorvant-server/changelog
             ${QV_VERSION_DIR}/metainfo.xml
  COMMENT "The build's version" VERBATIM)
# One small object: a new commit links the programs again and compiles nothing else.
add_library(qv_program_version STATIC ${QV_VERSION_DIR}/QvProgramVersion.cpp)
set_target_properties(qv_program_version PROPERTIES AUTOMOC OFF)
add_dependencies(qv_program_version quorvant_version)
qv_harden(qv_program_version)

# --- the program
install(TARGETS quorvant quorvant-worker RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
# The PDF reader the engine starts for each PDF file: no command of its own, so not on the path.
install(TARGETS quorvant-pdf-reader RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/quorvant COMPONENT program)
install(FILES ${QV_RUNTIME_DIR}/quorvant-resources.rcc DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvant
        COMPONENT program)
install(DIRECTORY ${QV_RUNTIME_DIR}/QuorvantStandAlone0 ${QV_RUNTIME_DIR}/QuorvantDistributed0
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvant COMPONENT program)
# The sample projects, opened as copies: read by everyone, written by nobody.
install(DIRECTORY ${QV_SOURCE_DIR}/samples/Quorvant DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvant/Samples
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT program)
install(FILES ${QV_DIST_DIR}/${QV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
# The program's icon at the sizes a desktop shows it: the small ones the program's own windows use, the larger ones
# and the scalable drawing made from the drawing they all come from.
foreach(size 16 32 48)
  install(FILES ${QV_SOURCE_DIR}/res/icons/1050-${size}.png DESTINATION
          ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${QV_APP_ID}.png COMPONENT program)
endforeach()
foreach(size 64 128 256)
  install(FILES ${QV_DIST_DIR}/icons/${QV_APP_ID}-${size}.png DESTINATION
          ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${QV_APP_ID}.png COMPONENT program)
endforeach()
install(FILES ${QV_DIST_DIR}/icons/${QV_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT program)
install(FILES ${QV_DIST_DIR}/quorvant-project.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME quorvant.xml COMPONENT program)
install(FILES ${QV_VERSION_DIR}/metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME ${QV_APP_ID}.metainfo.xml COMPONENT program)

# Manual pages and change logs go in compressed as Debian wants them: gzip at its best, without name or time, so
# that two builds give the same bytes.
find_program(QV_GZIP gzip REQUIRED)
set(dist_outputs "")
function(qv_gzip source output)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(OUTPUT ${output} COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
                     COMMAND ${QV_GZIP} -9nf ${plain} DEPENDS ${source} VERBATIM)
  set(dist_outputs ${dist_outputs} ${output} PARENT_SCOPE)
endfunction()
foreach(page quorvant quorvant-worker quorvant-server)
  qv_gzip(${QV_DIST_DIR}/man/${page}.1 ${QV_DIST_BUILD_DIR}/man/${page}.1.gz)
endforeach()
foreach(package quorvant quorvant-server)
  qv_gzip(${QV_VERSION_DIR}/${package}/changelog ${QV_DIST_BUILD_DIR}/${package}/gz/changelog.gz)
endforeach()
file(MAKE_DIRECTORY ${QV_DIST_BUILD_DIR}/man ${QV_DIST_BUILD_DIR}/quorvant/gz ${QV_DIST_BUILD_DIR}/quorvant-server/gz)
add_custom_target(quorvant_dist ALL DEPENDS ${dist_outputs})
add_dependencies(quorvant_dist quorvant_version)

install(FILES ${QV_DIST_BUILD_DIR}/man/quorvant.1.gz ${QV_DIST_BUILD_DIR}/man/quorvant-worker.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES ${QV_DIST_DIR}/copyright ${QV_DIST_BUILD_DIR}/quorvant/gz/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvant COMPONENT program)

# --- the processing server's tools
# The schema's steps, and what its upgrade compares a server with (objects.sql).
file(GLOB qv_schema CONFIGURE_DEPENDS ${QV_SOURCE_DIR}/platform/engine/server/schema*.sql
     ${QV_SOURCE_DIR}/platform/engine/server/objects.sql)
install(PROGRAMS ${QV_SOURCE_DIR}/scripts/server DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvant-server
        RENAME quorvant-server COMPONENT server)
install(FILES ${qv_schema} DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvant-server/schema COMPONENT server)
# The command on the path is a link to the script, which finds its schema beside itself.
file(MAKE_DIRECTORY ${QV_DIST_BUILD_DIR}/links)
file(CREATE_LINK ../share/quorvant-server/quorvant-server ${QV_DIST_BUILD_DIR}/links/quorvant-server SYMBOLIC)
install(FILES ${QV_DIST_BUILD_DIR}/links/quorvant-server DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
# Debian looks for the units of its packages in /usr/lib/systemd/system (and in /lib/systemd/system).
set(qv_unit_dir lib/systemd/system)
install(FILES ${QV_SOURCE_DIR}/scripts/quorvant-worker@.service DESTINATION ${qv_unit_dir} COMPONENT server)
install(FILES ${QV_DIST_DIR}/quorvant-worker.sysusers DESTINATION lib/sysusers.d
        RENAME quorvant-server.conf COMPONENT server)
install(FILES ${QV_DIST_BUILD_DIR}/man/quorvant-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT server)
install(FILES ${QV_DIST_DIR}/copyright ${QV_DIST_BUILD_DIR}/quorvant-server/gz/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvant-server COMPONENT server)

# --- the packages
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvant)
set(CPACK_PACKAGE_VENDOR Orvyn)
# The version is the build's (above), read when packing: cpack reads it from the build folder.
set(CPACK_PROJECT_CONFIG_FILE ${QV_SOURCE_DIR}/cmake/QvPackVersion.cmake)
set(CPACK_QV_VERSION_FILE ${QV_VERSION_DIR}/version.cmake)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QV_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.orvyn.com/)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME quorvant)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
# What it runs beside the libraries it links: the recognition's English data, Qt's SQLite and PostgreSQL drivers and
# image plug-ins (loaded, not linked). The SVG plug-ins come with libqt6svg6, which the program links, so that
# dpkg-shlibdeps names it already, with its version.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "tesseract-ocr-eng, libqt6sql6-sqlite, libqt6sql6-psql, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "document-capture workstation
The workstation of a document-capture system. An administrator sets up
capture projects: batch types, document definitions, recognition languages,
rules, scripts, import profiles and export settings. Operators bring page
images into batches from files, scanners and watched folders, have them
recognised, verify and correct the data, and export it.

It runs stand-alone on a project file, or against a processing server
(package quorvant-server). The package holds the program, the worker of a
processing server's automatic stages, their texts and help, a menu entry
and the type of project files.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quorvant-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION database)
set(CPACK_DEBIAN_SERVER_PACKAGE_ARCHITECTURE all)
# Its command makes passwords' verifiers with the worker program, and uses nothing else that Debian's essential
# packages and these do not bring.
# The program of the same build is added when packing.
set(CPACK_QV_SERVER_DEPENDS "postgresql, acl")
# Its account made on install; its workers' services stopped and disabled on removal, their configuration and
# password files removed on purge.
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA ${QV_DIST_DIR}/server/postinst ${QV_DIST_DIR}/server/prerm
                                              ${QV_DIST_DIR}/server/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "processing server of the Quorvant document-capture system
Makes and runs a processing server in a folder of the machine (a PostgreSQL
cluster with the server's schema, its users and roles), and runs workers of
its automatic stages (recognition, export) by hand or as systemd services
(quorvant-worker@NAME, the instance being the worker's login).")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "${CPACK_DEBIAN_PROGRAM_DESCRIPTION}")
set(CPACK_COMPONENT_SERVER_DESCRIPTION "${CPACK_DEBIAN_SERVER_DESCRIPTION}")
include(CPack)
