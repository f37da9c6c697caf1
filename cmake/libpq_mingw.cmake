# libpq for the Windows build, cross-built with the MinGW compiler from
# Debian's own postgresql-15 source package (Debian ships no libpq for
# MinGW): only the client library and what it needs (src/include,
# src/common, src/port, src/interfaces/libpq), without readline, ICU, zlib,
# OpenSSL, GSSAPI or LDAP.  It is kept in a folder named after the package
# version under the build folder, so that a rebuild, or a fresh configure of
# the same folder, skips it.
#
# The static library is made from libpq's objects (PostgreSQL builds libpq
# for Windows only as a DLL).  libpq brings its own small pthread functions
# for Windows, whose names the C++ runtime's winpthreads also defines: they
# are renamed in libpq's objects, so that each keeps its own.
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

if(NOT EXISTS ${libpq_dir}/lib/libpq.a)
  set(scratch ${CMAKE_BINARY_DIR}/libpq-work)
  file(REMOVE_RECURSE ${scratch} ${libpq_dir})
  file(MAKE_DIRECTORY ${scratch})
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  message(STATUS "Cross-building libpq from ${pg_version_name} (a few minutes, once)")
  execute_process(
    COMMAND sh -c "sh '${pg_tree}/configure' --host=x86_64-w64-mingw32 CC='${CMAKE_C_COMPILER}' \
--without-readline --without-icu --without-zlib --without-openssl --without-gssapi \
--without-ldap --without-llvm --without-perl --without-python --without-tcl --disable-nls \
>configure.log 2>&1 && for part in src/include src/common src/port src/interfaces/libpq; do \
make -C $part -j${cores} >>make.log 2>&1 || exit 1; done"
    WORKING_DIRECTORY ${scratch} RESULT_VARIABLE built)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "libpq could not be built: see ${scratch}/configure.log and make.log")
  endif()
  set(new ${libpq_dir}.new)
  file(REMOVE_RECURSE ${new})
  file(MAKE_DIRECTORY ${new}/lib ${new}/include)
  # libpq's objects, without its version resource (which would become the
  # program's).
  file(GLOB libpq_objects ${scratch}/src/interfaces/libpq/*.o)
  list(FILTER libpq_objects EXCLUDE REGEX "/win32ver\\.o$")
  set(renames ${new}/pthread-names.txt)
  file(WRITE ${renames} "")
  foreach(name pthread_self pthread_setspecific pthread_getspecific pthread_mutex_init
          pthread_mutex_lock pthread_mutex_unlock)
    file(APPEND ${renames} "${name} dozimetar_pq_${name}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_AR} rcs ${new}/lib/libpq.a ${libpq_objects}
                  RESULT_VARIABLE archived)
  if(NOT archived EQUAL 0)
    message(FATAL_ERROR "The libpq library could not be made")
  endif()
  file(COPY_FILE ${scratch}/src/common/libpgcommon_shlib.a ${new}/lib/libpgcommon.a)
  file(COPY_FILE ${scratch}/src/port/libpgport_shlib.a ${new}/lib/libpgport.a)
  foreach(library libpq libpgcommon libpgport)
    execute_process(COMMAND ${CMAKE_OBJCOPY} --redefine-syms=${renames} ${new}/lib/${library}.a
                    RESULT_VARIABLE renamed)
    if(NOT renamed EQUAL 0)
      message(FATAL_ERROR "The pthread names in ${library} could not be changed")
    endif()
  endforeach()
  file(COPY ${pg_tree}/src/interfaces/libpq/libpq-fe.h ${pg_tree}/src/include/postgres_ext.h
       ${scratch}/src/include/pg_config_ext.h DESTINATION ${new}/include)
  # The folder gets its name last: its presence says it is whole.
  file(RENAME ${new} ${libpq_dir})
  file(REMOVE_RECURSE ${scratch})
endif()

add_library(dozimetar_libpq INTERFACE)
target_include_directories(dozimetar_libpq INTERFACE ${libpq_dir}/include)
target_link_libraries(dozimetar_libpq INTERFACE ${libpq_dir}/lib/libpq.a
  ${libpq_dir}/lib/libpgcommon.a ${libpq_dir}/lib/libpgport.a shell32 ws2_32 secur32)
