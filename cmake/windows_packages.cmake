# The Windows packages, made by the target windows_packages (scripts/build-windows):
# dozimetar-<version>-win64.zip and dozimetar-<version>-win64-setup.exe in the
# build folder, with the project's version: dozimetar.exe and, where the
# Windows build makes it, dozimetar-export.exe.
set(DOZIMETAR_PACKAGE_PROGRAMS dozimetar)
if(TARGET dozimetar-export)
  list(APPEND DOZIMETAR_PACKAGE_PROGRAMS dozimetar-export)
endif()
add_custom_target(windows_packages
  COMMAND sh ${CMAKE_SOURCE_DIR}/packaging/windows/make_packages.sh ${CMAKE_SOURCE_DIR}
          ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
  DEPENDS ${DOZIMETAR_PACKAGE_PROGRAMS}
  COMMENT "Making the Windows zip and installer"
  VERBATIM)
