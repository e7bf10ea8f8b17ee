# What the Debian package installs, and CPack's DEB generator to build it
# (scripts/package.sh). Paths follow the XDG and Debian places, so the desktop, man, bash and
# systemd find everything without maintainer scripts: their own dpkg triggers refresh the
# MIME, desktop and icon caches.
include(GNUInstallDirs)
# Packaging needs only the program and the generated files (scripts/package.sh builds them),
# not the tests and benchmarks that "all" holds.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(ORVANE_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
set(ORVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/orvane)

install(TARGETS orvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ORVANE_PACKAGING}/orvane.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${ORVANE_PACKAGING}/orvane-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages RENAME orvane.xml)
install(FILES ${ORVANE_PACKAGING}/orvane.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME orvane)
# Debian keeps systemd's units under /usr/lib whatever the library folder.
install(FILES ${ORVANE_PACKAGING}/systemd/orvane-headless@.service
  DESTINATION lib/systemd/user)
install(FILES ${PROJECT_SOURCE_DIR}/examples/this-machine.orv
  ${ORVANE_PACKAGING}/systemd/orvane-headless.service
  DESTINATION ${ORVANE_DOC_DIR}/examples)
install(FILES ${ORVANE_PACKAGING}/copyright ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES
  DESTINATION ${ORVANE_DOC_DIR})

# Debian wants the manual page and the changelog compressed, reproducibly (gzip -n).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(ORVANE_GENERATED ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${ORVANE_GENERATED}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVANE_GENERATED}
  COMMAND ${GZIP_PROGRAM} -9nc ${ORVANE_PACKAGING}/changelog > ${ORVANE_GENERATED}/changelog.gz
  DEPENDS ${ORVANE_PACKAGING}/changelog VERBATIM)
set(ORVANE_PACKAGE_FILES ${ORVANE_GENERATED}/changelog.gz)
install(FILES ${ORVANE_GENERATED}/changelog.gz DESTINATION ${ORVANE_DOC_DIR})

# The manual page from its scdoc source, when scdoc is there.
find_program(SCDOC_PROGRAM scdoc)
if(SCDOC_PROGRAM)
  add_custom_command(OUTPUT ${ORVANE_GENERATED}/orvane.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVANE_GENERATED}
    COMMAND sh -c "${SCDOC_PROGRAM} < '${PROJECT_SOURCE_DIR}/docs/orvane.1.scd' | ${GZIP_PROGRAM} -9nc > '${ORVANE_GENERATED}/orvane.1.gz'"
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/orvane.1.scd VERBATIM)
  list(APPEND ORVANE_PACKAGE_FILES ${ORVANE_GENERATED}/orvane.1.gz)
  install(FILES ${ORVANE_GENERATED}/orvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "scdoc not found: no manual page")
endif()

# The program's icon in the hicolor theme: the SVG, and PNGs at the usual sizes when
# rsvg-convert is there to draw them.
set(ORVANE_ICON_SVG ${PROJECT_SOURCE_DIR}/ui/icons/orvane.svg)
install(FILES ${ORVANE_ICON_SVG}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT_PROGRAM rsvg-convert)
if(RSVG_CONVERT_PROGRAM)
  foreach(size 16 22 24 32 48 64 128 256)
    set(png ${ORVANE_GENERATED}/icons/${size}x${size}/orvane.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVANE_GENERATED}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT_PROGRAM} -w ${size} -h ${size} -o ${png} ${ORVANE_ICON_SVG}
      DEPENDS ${ORVANE_ICON_SVG} VERBATIM)
    list(APPEND ORVANE_PACKAGE_FILES ${png})
    install(FILES ${png}
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "rsvg-convert not found: the icon is installed as SVG only")
endif()
add_custom_target(package_files ALL DEPENDS ${ORVANE_PACKAGE_FILES})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quenbury)
set(CPACK_PACKAGE_CONTACT "Orvane developers <orvane@quenbury.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch and manage the computers of a network")
set(CPACK_PACKAGE_DESCRIPTION
  "Orvane shows live processor, disk, memory, network and process figures of
the computers in a session, reached over SSH or read directly on this
machine. Shared threshold rules raise sound, speech, tray, window and e-mail
notifications; events and reports go to an ODBC data source. A headless mode
runs under systemd and serves its values to Prometheus.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: the embedded log's ODBC driver and the desktop's tools.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsqliteodbc, xdg-utils, espeak-ng-data")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "odbc-postgresql, odbc-mariadb, gnome-keyring, freerdp2-x11")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/build/package)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")
include(CPack)
