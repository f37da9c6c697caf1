# libpq for the Windows build, cross-built with the MinGW compiler from
# Debian's own postgresql-15 source package (Debian ships no libpq for
# MinGW): only the client library and what it needs (src/include,
# src/common, src/port, src/interfaces/libpq), without readline, ICU, zlib,
# OpenSSL, GSSAPI or LDAP.  It is kept in the cache (cmake/build_cache.cmake)
# under a checksum of the source version, the script and the compiler: it is
# built once, by a build step beside the program's own compiles, and every
# later build tree takes it as it is.
#
# The static library is made from libpq's objects (PostgreSQL builds libpq
# for Windows only as a DLL), with libpq's own pthread functions renamed
# (see cmake/libpq_mingw_build.sh).
#
# Gives dozimetar_libpq (an interface library: libpq, its two helper
# libraries and the Windows libraries they call).

dozimetar_debian_source(pg_tree postgresql-15)
get_filename_component(pg_version_name ${pg_tree} NAME)
execute_process(COMMAND ${CMAKE_C_COMPILER} --version OUTPUT_VARIABLE mingw_cc_version)
dozimetar_cached_build_dir(libpq_dir libpq-${pg_version_name}-mingw
  ${CMAKE_SOURCE_DIR}/cmake/libpq_mingw_build.sh STRINGS "${mingw_cc_version}")

# A build step of its own (cmake/libpq_mingw_build.sh), beside the
# program's compiles; its folder is whole once it exists.
set(libpq_libraries ${libpq_dir}/lib/libpq.a ${libpq_dir}/lib/libpgcommon.a
    ${libpq_dir}/lib/libpgport.a)
add_custom_command(
  OUTPUT ${libpq_libraries} ${libpq_dir}/include/libpq-fe.h
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/libpq_mingw_build.sh ${pg_tree} ${libpq_dir}
          ${CMAKE_C_COMPILER} ${CMAKE_AR} ${CMAKE_OBJCOPY}
  COMMENT "Cross-building libpq from ${pg_version_name} (a few minutes, once, into ${libpq_dir})"
  VERBATIM)
add_custom_target(dozimetar_libpq_build DEPENDS ${libpq_libraries} ${libpq_dir}/include/libpq-fe.h)

add_library(dozimetar_libpq INTERFACE)
add_dependencies(dozimetar_libpq dozimetar_libpq_build)
target_include_directories(dozimetar_libpq INTERFACE ${libpq_dir}/include)
target_link_libraries(dozimetar_libpq INTERFACE ${libpq_libraries} shell32 ws2_32 secur32)

# PostgreSQL's licence asks its notice in every copy: it goes into the
# packages' LICENSE.txt (packaging/windows/make_packages.sh).
configure_file(${pg_tree}/COPYRIGHT ${CMAKE_BINARY_DIR}/licenses/libpq.txt COPYONLY)
