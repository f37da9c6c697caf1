# libpq for the Windows build, cross-built with the MinGW compiler from
# Debian's own postgresql-15 source package (Debian ships no libpq for
# MinGW): only the client library and what it needs (src/include,
# src/common, src/port, src/interfaces/libpq), without readline, ICU, zlib,
# OpenSSL, GSSAPI or LDAP.  It is kept in a folder named after the package
# version under the build folder, made by a build step of its own, so that a
# rebuild, or a fresh configure of the same folder, skips it.
#
# The static library is made from libpq's objects (PostgreSQL builds libpq
# for Windows only as a DLL), with libpq's own pthread functions renamed
# (see cmake/libpq_mingw_build.sh).
#
# Gives dozimetar_libpq (an interface library: libpq, its two helper
# libraries and the Windows libraries they call).

execute_process(
  COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/debian-source postgresql-15 ${CMAKE_BINARY_DIR}/debian-source
  OUTPUT_VARIABLE pg_tree OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE fetched)
if(NOT fetched EQUAL 0 OR NOT EXISTS ${pg_tree}/configure)
  message(FATAL_ERROR "The postgresql-15 source package could not be fetched (scripts/debian-source)")
endif()
get_filename_component(pg_version_name ${pg_tree} NAME)
set(libpq_dir ${CMAKE_BINARY_DIR}/libpq-${pg_version_name})

# A build step of its own (cmake/libpq_mingw_build.sh), beside the
# program's compiles; its folder is whole once it exists.
set(libpq_libraries ${libpq_dir}/lib/libpq.a ${libpq_dir}/lib/libpgcommon.a
    ${libpq_dir}/lib/libpgport.a)
add_custom_command(
  OUTPUT ${libpq_libraries} ${libpq_dir}/include/libpq-fe.h
  COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/libpq_mingw_build.sh ${pg_tree} ${libpq_dir}
          ${CMAKE_C_COMPILER} ${CMAKE_AR} ${CMAKE_OBJCOPY}
  COMMENT "Cross-building libpq from ${pg_version_name} (a few minutes, once)"
  VERBATIM)
add_custom_target(dozimetar_libpq_build DEPENDS ${libpq_libraries} ${libpq_dir}/include/libpq-fe.h)

add_library(dozimetar_libpq INTERFACE)
add_dependencies(dozimetar_libpq dozimetar_libpq_build)
target_include_directories(dozimetar_libpq INTERFACE ${libpq_dir}/include)
target_link_libraries(dozimetar_libpq INTERFACE ${libpq_libraries} shell32 ws2_32 secur32)
