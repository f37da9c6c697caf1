# The Debian package: `cpack -G DEB` in a build folder builds
# dozimetar_<version>_<arch>.deb with the two programs and the manual page.
# The library dependencies (SDL2, libpng, the C and C++ runtime) are found by
# dpkg-shlibdeps from the binaries themselves, so they match what was linked.
set(DOZIMETAR_PACKAGE_CONTACT "dozimetar maintainers <dozimetar@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dozimetar)
set(CPACK_PACKAGE_VENDOR dozimetar)
set(CPACK_PACKAGE_CONTACT "${DOZIMETAR_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "read-out and set-up of a personal electronic radiation dosimeter")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "dozimetar reads out and sets up a personal electronic radiation dosimeter\n"
  "on a serial port: it downloads the event log, writes the dose report, a\n"
  "dated data file and a dose diagram, sets the instrument clock, resets the\n"
  "dose and, in a service menu, recalibrates the instrument.  Its texts are\n"
  "Croatian.\n"
  "dozimetar-sim is a simulated instrument on a pseudo-terminal, for training\n"
  "and tests.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The printers default to the print command lp.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client")
include(CPack)

# Builds the package and checks it without installing it (label "package").
if(BUILD_TESTING)
  add_test(NAME package.deb
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/check_package.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(package.deb PROPERTIES LABELS package TIMEOUT 120)
endif()
