# The installed tree on Linux (prefix /usr in the .deb):
#   bin/velmora-*                           the four programs
#   share/applications/velmora-*.desktop    one per GUI program
#   share/icons/hicolor/SIZExSIZE/apps/velmora.png
#   share/man/man1/velmora-*.1.gz           from each program's --help
#   share/doc/velmora/                      copyright, changelog
# Tcl/Tk, libzip and libuuid are the system's; the .deb depends on their
# packages (dpkg-shlibdeps).
include(GNUInstallDirs)
install(TARGETS ${VELMORA_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(program IN LISTS VELMORA_GUI_PROGRAMS)
  set(VELMORA_PROGRAM ${program})
  set(VELMORA_PROGRAM_ABOUT "${about_${program}}")
  configure_file(linux/program.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/${program}.desktop @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${program}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endforeach()
foreach(size 16 24 32 48 64 128 256)
  install(FILES icon/velmora-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME velmora.png)
endforeach()

# Man pages, when help2man is there (scripts/deps.sh installs it).
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(HELP2MAN AND GZIP)
  set(pages "")
  foreach(program IN LISTS VELMORA_PROGRAMS)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1.gz)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env DISPLAY= ${HELP2MAN} --no-info --no-discard-stderr
              --name=${about_${program}} --output=${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1
              $<TARGET_FILE:${program}>
      COMMAND ${GZIP} -9nf ${CMAKE_CURRENT_BINARY_DIR}/man/${program}.1
      DEPENDS ${program}
      COMMENT "Man page of ${program}")
    list(APPEND pages ${page})
  endforeach()
  add_custom_target(velmora_man_pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

configure_file(linux/copyright.in ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright @ONLY)
configure_file(linux/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
  COMMAND ${GZIP} -9nkf ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog)
add_custom_target(velmora_deb_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/copyright ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The .deb: cpack -G DEB in the build folder (scripts/test-deb.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Velmora developers <support@velmora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "settings tools of the Velmora neurofeedback suite")
set(CPACK_PACKAGE_DESCRIPTION "The settings editor (velmora-lastset), the clients desk (velmora-clients) and
the preference editor (velmora-prefs) of the suite's installation, and
velmora-data, its command-line tool for support staff and scripts.")
# The fixed and proportional fonts the programs stand in for Windows' own.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
