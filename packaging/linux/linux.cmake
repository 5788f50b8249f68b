# The files of the Debian package besides the programs, and the CPack settings that
# make it:  cpack --config build/release/CPackConfig.cmake
include(GNUInstallDirs)
set(_zelt_gen ${CMAKE_CURRENT_BINARY_DIR}/linux)
set(_zelt_doc ${CMAKE_INSTALL_DATADIR}/doc/zelt-download-tool)

# Desktop entry and AppStream metadata.
set(ZELT_METAINFO_MODALIASES "")
foreach(_zelt_vendor IN ITEMS ${ZELT_USB_VENDOR_ID_1} ${ZELT_USB_VENDOR_ID_2})
  string(TOUPPER "${_zelt_vendor}" _zelt_vendor)
  string(APPEND ZELT_METAINFO_MODALIASES "    <modalias>usb:v${_zelt_vendor}p*</modalias>\n")
endforeach()
string(STRIP "${ZELT_METAINFO_MODALIASES}" ZELT_METAINFO_MODALIASES)
configure_file(linux/app.desktop.in ${_zelt_gen}/${ZELT_APP_ID}.desktop @ONLY)
configure_file(linux/app.metainfo.xml.in ${_zelt_gen}/${ZELT_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_zelt_gen}/${ZELT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_zelt_gen}/${ZELT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Icons: the SVG and the PNGs the window is built with.
include(${PROJECT_SOURCE_DIR}/cmake/ZeltIcons.cmake)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/${ZELT_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(TARGET zelt-download-tool)
  foreach(_zelt_size IN LISTS ZELT_ICON_SIZES)
    install(FILES ${CMAKE_BINARY_DIR}/src/app/qt/icons/${_zelt_size}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_zelt_size}x${_zelt_size}/apps
      RENAME ${ZELT_APP_ID}.png)
  endforeach()
endif()

# The udev rule, from the two configured vendor ids.
set(ZELT_UDEV_RULE_LINES "")
foreach(_zelt_vendor IN ITEMS ${ZELT_USB_VENDOR_ID_1} ${ZELT_USB_VENDOR_ID_2})
  if(NOT _zelt_vendor MATCHES "^[0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]$")
    message(FATAL_ERROR "USB vendor id '${_zelt_vendor}' is not four hex digits")
  endif()
  string(TOLOWER "${_zelt_vendor}" _zelt_vendor)
  string(APPEND ZELT_UDEV_RULE_LINES
    "SUBSYSTEM==\"usbmisc\", KERNEL==\"lp[0-9]*\", ATTRS{idVendor}==\"${_zelt_vendor}\", "
    "GROUP=\"lp\", MODE=\"0660\", TAG+=\"uaccess\"\n")
endforeach()
string(STRIP "${ZELT_UDEV_RULE_LINES}" ZELT_UDEV_RULE_LINES)
configure_file(linux/60-zelt-printer.rules.in ${_zelt_gen}/60-zelt-printer.rules @ONLY)
install(FILES ${_zelt_gen}/60-zelt-printer.rules DESTINATION lib/udev/rules.d)

# Bash completion for zelt-dl.
install(FILES linux/zelt-dl.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zelt-dl)

# Man pages: written from each program's --help and --version at build time, plus the
# sections of packaging/man, so they list exactly the options the programs take.
find_program(ZELT_HELP2MAN help2man)
set(_zelt_man_pages "")
if(ZELT_HELP2MAN)
  set(_zelt_man_programs zelt-dl zelt-printer-sim)
  if(TARGET zelt-download-tool)
    list(APPEND _zelt_man_programs zelt-download-tool)
  endif()
  foreach(_zelt_program IN LISTS _zelt_man_programs)
    set(_zelt_page ${_zelt_gen}/man/${_zelt_program}.1)
    set(_zelt_include ${CMAKE_CURRENT_SOURCE_DIR}/man/${_zelt_program}.h2m)
    set(_zelt_includes --include=${_zelt_include})
    set(_zelt_commands_step "")
    if(_zelt_program STREQUAL "zelt-dl")
      # Each command's own arguments and options, from its --help.
      set(_zelt_commands ${_zelt_gen}/man/zelt-dl-commands.h2m)
      list(APPEND _zelt_includes --include=${_zelt_commands})
      set(_zelt_commands_step COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/man/command-sections.sh
        $<TARGET_FILE:zelt-dl> ${_zelt_commands})
    endif()
    add_custom_command(OUTPUT ${_zelt_page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_zelt_gen}/man
      ${_zelt_commands_step}
      COMMAND ${ZELT_HELP2MAN} --no-info --no-discard-stderr --section=1
        "--source=ZELT Download Tool ${PROJECT_VERSION}" "--manual=User Commands"
        ${_zelt_includes} --output=${_zelt_page} $<TARGET_FILE:${_zelt_program}>
      COMMAND gzip -9nf ${_zelt_page}
      DEPENDS ${_zelt_program} ${_zelt_include} ${CMAKE_CURRENT_SOURCE_DIR}/man/command-sections.sh
      COMMENT "Writing the man page of ${_zelt_program}"
      VERBATIM)
    list(APPEND _zelt_man_pages ${_zelt_page}.gz)
  endforeach()
  add_custom_target(zelt_man_pages ALL DEPENDS ${_zelt_man_pages})
  install(FILES ${_zelt_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "No help2man: the package is built without man pages (scripts/setup.sh core installs it)")
endif()

# /usr/share/doc: the README with the user's manual and its pictures (where the README's
# links find them), the examples, the changelog and the copyright, the last two in
# Debian's formats.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE _zelt_license)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" _zelt_license "${_zelt_license}")
string(STRIP "${_zelt_license}" _zelt_license)
string(REPLACE "\n\n" "\n.\n" _zelt_license "${_zelt_license}")
string(REPLACE "\n" "\n " _zelt_license "${_zelt_license}")
file(WRITE ${_zelt_gen}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: zelt-download-tool\n"
  "Upstream-Contact: ${ZELT_PACKAGE_MAINTAINER}\n"
  "Source: ${ZELT_PROJECT_URL}\n"
  "\n"
  "Files: *\n"
  "Copyright: 2026 The ZELT Download Tool authors\n"
  "License: MIT\n"
  " ${_zelt_license}\n")
install(FILES ${_zelt_gen}/copyright DESTINATION ${_zelt_doc})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${_zelt_doc})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/manual DESTINATION ${_zelt_doc}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/windows.md DESTINATION ${_zelt_doc}/docs)
file(GLOB _zelt_pictures ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${_zelt_pictures} DESTINATION ${_zelt_doc}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${_zelt_doc})
# The changelog in Debian's format, written from CHANGELOG.md.
add_custom_command(OUTPUT ${_zelt_gen}/changelog.gz
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/linux/debian-changelog.sh ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    zelt-download-tool ${ZELT_PACKAGE_MAINTAINER} ${_zelt_gen}/changelog
  COMMAND gzip -9nf ${_zelt_gen}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_SOURCE_DIR}/linux/debian-changelog.sh
  VERBATIM)
add_custom_target(zelt_changelog ALL DEPENDS ${_zelt_gen}/changelog.gz)
install(FILES ${_zelt_gen}/changelog.gz DESTINATION ${_zelt_doc})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelt-download-tool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The ZELT Download Tool authors")
set(CPACK_PACKAGE_CONTACT "${ZELT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZELT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZELT_PROJECT_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its display plugins at run time; no library link names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "send firmware, fonts and files to a label printer\n"
  "Sends firmware images, TrueType fonts, font code tables, raw files and\n"
  "one-line commands to a label printer over USB, the parallel port or a\n"
  "serial port. The package holds the desktop window zelt-download-tool, the\n"
  "command line zelt-dl for scripts and production lines, and the virtual\n"
  "printer zelt-printer-sim, which decodes and checks what it receives.\n"
  "USB printers of the two supported vendor ids are open to the user at the\n"
  "seat and to the lp group.")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
include(CPack)
