# The manual page dozimetar(1): compressed in the build folder, as Debian
# installs manual pages, and installed into man1.
find_program(DOZIMETAR_GZIP gzip REQUIRED)
set(DOZIMETAR_MAN_PAGE ${CMAKE_CURRENT_SOURCE_DIR}/man/dozimetar.1)
set(DOZIMETAR_MAN_COPY ${CMAKE_CURRENT_BINARY_DIR}/man/dozimetar.1)
add_custom_command(
  OUTPUT ${DOZIMETAR_MAN_COPY}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${DOZIMETAR_MAN_PAGE} ${DOZIMETAR_MAN_COPY}
  COMMAND ${DOZIMETAR_GZIP} -9 -n -f ${DOZIMETAR_MAN_COPY}
  DEPENDS ${DOZIMETAR_MAN_PAGE}
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(manual_page ALL DEPENDS ${DOZIMETAR_MAN_COPY}.gz)
install(FILES ${DOZIMETAR_MAN_COPY}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
