# Manual pages: the version of the project is put into each page's title
# line, the page is compressed in the build folder as Debian installs manual
# pages, and installed into man1.  dozimetar_manual_page(NAME) takes
# man/NAME.1.
find_program(DOZIMETAR_GZIP gzip REQUIRED)
add_custom_target(manual_pages ALL)

function(dozimetar_manual_page name)
  set(source ${PROJECT_SOURCE_DIR}/man/${name}.1)
  set(configured ${PROJECT_BINARY_DIR}/man/configured/${name}.1)
  set(page ${PROJECT_BINARY_DIR}/man/${name}.1)
  configure_file(${source} ${configured} @ONLY)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${configured} ${page}
    COMMAND ${DOZIMETAR_GZIP} -9 -n -f ${page}
    DEPENDS ${configured}
    COMMENT "Compressing the manual page ${name}.1"
    VERBATIM)
  add_custom_target(manual_page_${name} DEPENDS ${page}.gz)
  add_dependencies(manual_pages manual_page_${name})
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
