# The Debian package: `cpack -G DEB` in a build folder builds
# dozimetar_<version>_<arch>.deb with the programs, their manual pages, the
# copyright file and the changelog made from NEWS.md.  The library
# dependencies (SDL2, zlib, SQLite, libpq, libxlsxwriter, the C and C++ runtime) are found by
# dpkg-shlibdeps from the binaries themselves, so they match what was linked.
#
# The Maintainer field names whoever publishes the package: set
# DOZIMETAR_PACKAGE_CONTACT to "Name <address>".  The default names the
# project with no address, since the project has no mailing address of its
# own to put there.
set(DOZIMETAR_PACKAGE_CONTACT "The dozimetar developers"
    CACHE STRING "Maintainer field of the Debian package: Name <address>")

# The changelog and the copyright file, where Debian keeps them.
set(DOZIMETAR_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog)
add_custom_command(
  OUTPUT ${DOZIMETAR_CHANGELOG}.gz
  COMMAND ${CMAKE_COMMAND} -DNEWS=${PROJECT_SOURCE_DIR}/NEWS.md -DOUTPUT=${DOZIMETAR_CHANGELOG}
          -DPACKAGE=dozimetar -DMAINTAINER=${DOZIMETAR_PACKAGE_CONTACT}
          -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  COMMAND ${DOZIMETAR_GZIP} -9 -n -f ${DOZIMETAR_CHANGELOG}
  DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  COMMENT "Making the changelog from NEWS.md"
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${DOZIMETAR_CHANGELOG}.gz)
install(FILES ${DOZIMETAR_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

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
  "and tests.\n"
  "dozimetar-export reads the data files of read-outs into CSV, JSON and a\n"
  "dose register (an SQLite file, or a PostgreSQL database shared by many\n"
  "desks), with record times and doses.")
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
  dozimetar_add_test(NAME package.deb TIER package
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/packaging/check_package.sh ${CMAKE_BINARY_DIR}
    PROPERTIES TIMEOUT 120)
  # A configure and build of the exporter without network, from the cache of
  # cmake/build_cache.cmake, and the one line a configure without network
  # and cache stops with.  With this build's compilers and flags (its compiler
  # cache then has the objects); not again under the sanitizers.
  if(NOT DOZIMETAR_SANITIZE)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    set(same_build -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
        "-DCMAKE_C_FLAGS=${CMAKE_C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
        "-DCMAKE_C_FLAGS_${config}=${CMAKE_C_FLAGS_${config}}"
        "-DCMAKE_CXX_FLAGS_${config}=${CMAKE_CXX_FLAGS_${config}}")
    if(CMAKE_CXX_COMPILER_LAUNCHER)
      list(APPEND same_build -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
           -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
    endif()
    dozimetar_add_test(NAME package.offline_configure TIER package
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/package/offline_configure.sh
              ${CMAKE_CURRENT_SOURCE_DIR} ${DOZIMETAR_CACHE_DIR} ${CMAKE_BUILD_TYPE} ${same_build}
      PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
  endif()
endif()
