# libxlsxwriter for the Windows build, made from Debian's own libxlsxwriter
# source package (Debian ships none for MinGW) with the MinGW compiler into a
# static library (cmake/xlsxwriter_mingw_build.sh), linked with the MinGW
# zlib of Debian's libz-mingw-w64-dev.  The library is kept in the cache
# (cmake/build_cache.cmake) under a checksum of the source version, the
# script and the compiler: built once, by a build step beside the program's
# own compiles, and taken as it is by every later build tree.
#
# Gives dozimetar_xlsxwriter (an interface target).

dozimetar_debian_source(DOZIMETAR_XLSXWRITER_TREE libxlsxwriter)
get_filename_component(xlsxwriter_version_name ${DOZIMETAR_XLSXWRITER_TREE} NAME)
get_filename_component(xlsxwriter_zlib_include ${ZLIB_INCLUDE_DIRS} ABSOLUTE)

execute_process(COMMAND ${CMAKE_C_COMPILER} --version OUTPUT_VARIABLE mingw_cc_version)
dozimetar_cached_build_dir(xlsxwriter_dir ${xlsxwriter_version_name}-mingw
  ${CMAKE_SOURCE_DIR}/cmake/xlsxwriter_mingw_build.sh
  STRINGS "${mingw_cc_version}" "${xlsxwriter_zlib_include}")
add_custom_command(
  OUTPUT ${xlsxwriter_dir}/lib/libxlsxwriter.a
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/xlsxwriter_mingw_build.sh ${DOZIMETAR_XLSXWRITER_TREE}
          ${xlsxwriter_dir} ${CMAKE_C_COMPILER} ${CMAKE_AR} ${xlsxwriter_zlib_include}
  COMMENT "Building libxlsxwriter for MinGW from ${xlsxwriter_version_name} (once, into ${xlsxwriter_dir})"
  VERBATIM)
add_custom_target(dozimetar_xlsxwriter_build DEPENDS ${xlsxwriter_dir}/lib/libxlsxwriter.a)

add_library(dozimetar_xlsxwriter INTERFACE)
add_dependencies(dozimetar_xlsxwriter dozimetar_xlsxwriter_build)
target_include_directories(dozimetar_xlsxwriter INTERFACE ${xlsxwriter_dir}/include)
target_link_libraries(dozimetar_xlsxwriter INTERFACE ${xlsxwriter_dir}/lib/libxlsxwriter.a ZLIB::ZLIB)

# libxlsxwriter's licence (with those of the minizip, tmpfileplus and MD5 code
# it carries) goes into the packages' LICENSE.txt, as a binary copy must
# carry it (packaging/windows/make_packages.sh).
configure_file(${DOZIMETAR_XLSXWRITER_TREE}/License.txt
               ${CMAKE_BINARY_DIR}/licenses/libxlsxwriter.txt COPYONLY)
