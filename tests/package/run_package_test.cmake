# Installs the build tree BUILD_DIR into a fresh prefix under WORK_DIR, checks
# what landed there, then builds C consumers against that prefix alone,
# through find_package(Dravin CONFIG) and through pkg-config, and runs
# them.
#
# Inputs (-D): BUILD_DIR, WORK_DIR, SOURCE_DIR (this folder), CONFIG,
# GENERATOR, MAKE_PROGRAM, C_COMPILER, LIBDIR, INCLUDEDIR, READELF.
cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR WORK_DIR SOURCE_DIR GENERATOR C_COMPILER LIBDIR INCLUDEDIR READELF)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "run_package_test.cmake needs -D${var}=...")
  endif()
endforeach()
if(IS_ABSOLUTE "${LIBDIR}" OR IS_ABSOLUTE "${INCLUDEDIR}")
  message(FATAL_ERROR "the install directories must be relative to the prefix to install into a "
                      "temporary one (LIBDIR=${LIBDIR}, INCLUDEDIR=${INCLUDEDIR})")
endif()

set(prefix "${WORK_DIR}/prefix")
set(libdir "${prefix}/${LIBDIR}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# Runs a command; stops the test with its output when it fails.
function(run what)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# --- install -----------------------------------------------------------------
set(config_args)
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()
run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${config_args})

# The header, the package files and the library with its two links.
foreach(f
    "${INCLUDEDIR}/dravin.h"
    "${INCLUDEDIR}/dravin_common.h"
    "${LIBDIR}/cmake/Dravin/DravinConfig.cmake"
    "${LIBDIR}/cmake/Dravin/DravinConfigVersion.cmake"
    "${LIBDIR}/cmake/Dravin/DravinTargets.cmake"
    "${LIBDIR}/pkgconfig/dravin.pc"
    "${LIBDIR}/libDravin.so.1.0.0"
    "${INCLUDEDIR}/dravin_grid.h"
    "${LIBDIR}/pkgconfig/dravin-grid.pc"
    "${LIBDIR}/libDravinGrid.so.1.0.0"
    "${INCLUDEDIR}/dravin_import.h"
    "${LIBDIR}/pkgconfig/dravin-import.pc"
    "${LIBDIR}/libDravinImport.so.1.0.0")
  if(NOT EXISTS "${prefix}/${f}" OR IS_SYMLINK "${prefix}/${f}")
    message(FATAL_ERROR "not installed as a file: ${prefix}/${f}")
  endif()
endforeach()
foreach(link_target "libDravin.so=libDravin.so.1" "libDravin.so.1=libDravin.so.1.0.0"
                    "libDravinGrid.so=libDravinGrid.so.1" "libDravinGrid.so.1=libDravinGrid.so.1.0.0")
  string(REPLACE "=" ";" pair "${link_target}")
  list(GET pair 0 link)
  list(GET pair 1 want)
  if(NOT IS_SYMLINK "${libdir}/${link}")
    message(FATAL_ERROR "not installed as a symbolic link: ${libdir}/${link}")
  endif()
  file(READ_SYMLINK "${libdir}/${link}" got)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${link} points to '${got}', not '${want}'")
  endif()
endforeach()
run("readelf on the library" "${READELF}" -d "${libdir}/libDravin.so.1.0.0")
if(NOT run_output MATCHES "\\(SONAME\\)[^\n]*\\[libDravin\\.so\\.1\\]")
  message(FATAL_ERROR "libDravin.so.1.0.0 does not carry SONAME libDravin.so.1:\n${run_output}")
endif()
# The installed library keeps no run path into the build tree.
if(run_output MATCHES "\\((RUNPATH|RPATH)\\)")
  message(FATAL_ERROR "installed libDravin.so.1.0.0 has a run path:\n${run_output}")
endif()
file(STRINGS "${libdir}/pkgconfig/dravin.pc" pc_prefix REGEX "^prefix=")
if(NOT pc_prefix STREQUAL "prefix=${prefix}")
  message(FATAL_ERROR "dravin.pc says '${pc_prefix}', installed to '${prefix}'")
endif()

# The version file answers find_package's requests: same major version and
# not newer than 1.0.0.
foreach(case "1=TRUE" "1.0=TRUE" "1.0.0=TRUE" "0.9=FALSE" "1.1=FALSE" "2.0=FALSE")
  string(REPLACE "=" ";" pair "${case}")
  list(GET pair 0 requested)
  list(GET pair 1 want)
  set(PACKAGE_FIND_VERSION "${requested}")
  string(REPLACE "." ";" numbers "${requested}.0.0")
  list(GET numbers 0 PACKAGE_FIND_VERSION_MAJOR)
  list(GET numbers 1 PACKAGE_FIND_VERSION_MINOR)
  list(GET numbers 2 PACKAGE_FIND_VERSION_PATCH)
  set(PACKAGE_VERSION_COMPATIBLE)
  include("${libdir}/cmake/Dravin/DravinConfigVersion.cmake")
  if(NOT PACKAGE_VERSION_COMPATIBLE STREQUAL want)
    message(FATAL_ERROR "request for Dravin ${requested}: compatible '${PACKAGE_VERSION_COMPATIBLE}', want ${want}")
  endif()
endforeach()
message(STATUS "installed into ${prefix}")

# --- consumer 1: find_package --------------------------------------------
set(fp_build "${WORK_DIR}/find_package")
set(generator_args -G "${GENERATOR}")
if(MAKE_PROGRAM)
  list(APPEND generator_args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
run("configuring the find_package consumer"
  "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/find_package" -B "${fp_build}" ${generator_args}
  "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_BUILD_TYPE=${CONFIG}"
  "-DCMAKE_PREFIX_PATH=${prefix}"
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
# It must have found this prefix's package, not one installed elsewhere.
file(STRINGS "${fp_build}/CMakeCache.txt" found_dir REGEX "^Dravin_DIR:")
if(NOT found_dir STREQUAL "Dravin_DIR:PATH=${libdir}/cmake/Dravin")
  message(FATAL_ERROR "find_package found '${found_dir}', not the package in ${libdir}/cmake/Dravin")
endif()
run("building the find_package consumer" "${CMAKE_COMMAND}" --build "${fp_build}" ${config_args})
find_program(fp_exe consumer PATHS "${fp_build}" "${fp_build}/${CONFIG}" NO_DEFAULT_PATH REQUIRED)
find_program(fp_grid_exe grid_consumer PATHS "${fp_build}" "${fp_build}/${CONFIG}" NO_DEFAULT_PATH REQUIRED)

# --- consumer 2: pkg-config ----------------------------------------------
find_program(PKG_CONFIG pkg-config)
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config not found; on Debian it comes with the package 'pkgconf'")
endif()
# Only this prefix's .pc files: PKG_CONFIG_LIBDIR replaces the default path.
set(ENV{PKG_CONFIG_LIBDIR} "${libdir}/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
run("pkg-config --modversion" "${PKG_CONFIG}" --modversion dravin)
string(STRIP "${run_output}" pc_version)
if(NOT pc_version STREQUAL "1.0.0")
  message(FATAL_ERROR "pkg-config --modversion dravin gave '${pc_version}', want 1.0.0")
endif()
run("pkg-config --cflags" "${PKG_CONFIG}" --cflags dravin)
separate_arguments(pc_cflags UNIX_COMMAND "${run_output}")
run("pkg-config --libs" "${PKG_CONFIG}" --libs dravin)
separate_arguments(pc_libs UNIX_COMMAND "${run_output}")
if(NOT "-I${prefix}/${INCLUDEDIR}" IN_LIST pc_cflags OR NOT "-L${libdir}" IN_LIST pc_libs)
  message(FATAL_ERROR "pkg-config flags do not point into ${prefix}: ${pc_cflags} ${pc_libs}")
endif()
run("pkg-config --cflags --libs dravin-grid" "${PKG_CONFIG}" --cflags --libs dravin-grid dravin)
separate_arguments(pc_grid_flags UNIX_COMMAND "${run_output}")
if(NOT "-lDravinGrid" IN_LIST pc_grid_flags)
  message(FATAL_ERROR "pkg-config --libs dravin-grid lacks -lDravinGrid: ${pc_grid_flags}")
endif()
set(pc_grid_exe "${WORK_DIR}/pkg_config_grid_consumer")
run("building the pkg-config grid consumer"
  "${C_COMPILER}" -std=c99 -pedantic -Wall -Wextra -Werror "${SOURCE_DIR}/grid_consumer.c" -o "${pc_grid_exe}"
  ${pc_grid_flags} -lm "-Wl,-rpath,${libdir}")
run("pkg-config --cflags --libs dravin-import" "${PKG_CONFIG}" --cflags --libs dravin-import)
separate_arguments(pc_import_flags UNIX_COMMAND "${run_output}")
if(NOT "-lDravinImport" IN_LIST pc_import_flags OR NOT "-I${prefix}/${INCLUDEDIR}" IN_LIST pc_import_flags)
  message(FATAL_ERROR "pkg-config dravin-import does not give this prefix's library: ${pc_import_flags}")
endif()
set(pc_import_exe "${WORK_DIR}/pkg_config_import_consumer")
run("building the pkg-config import consumer"
  "${C_COMPILER}" -std=c99 -pedantic -Wall -Wextra -Werror "${SOURCE_DIR}/import_consumer.c" -o "${pc_import_exe}"
  ${pc_import_flags} "-Wl,-rpath,${libdir}")
set(pc_exe "${WORK_DIR}/pkg_config_consumer")
run("building the pkg-config consumer"
  "${C_COMPILER}" -std=c99 -pedantic -Wall -Wextra -Werror ${pc_cflags}
  "${SOURCE_DIR}/consumer.c" -o "${pc_exe}" ${pc_libs} -lm "-Wl,-rpath,${libdir}")

# --- run them -------------------------------------------------------------
# Each consumer links its library and says all its checks passed; the grid
# consumers open the grid file the first ones wrote.
function(run_consumer exe library pattern)
  run("readelf on ${exe}" "${READELF}" -d "${exe}")
  string(REPLACE "." "\\." library_pattern "${library}")
  if(NOT run_output MATCHES "\\(NEEDED\\)[^\n]*\\[${library_pattern}\\]")
    message(FATAL_ERROR "${exe} does not link ${library}:\n${run_output}")
  endif()
  execute_process(COMMAND "${exe}" "${WORK_DIR}/consumer.grid" "${WORK_DIR}/no-such-file.grid"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "${exe}:\n${out}")
  if(NOT rc EQUAL 0 OR NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "${exe} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()
foreach(exe "${fp_exe}" "${pc_exe}")
  run_consumer("${exe}" libDravin.so.1 "dravin consumer: all [0-9]+ checks passed")
endforeach()
foreach(exe "${fp_grid_exe}" "${pc_grid_exe}")
  run_consumer("${exe}" libDravinGrid.so.1 "dravin grid consumer: all checks passed")
endforeach()
run_consumer("${pc_import_exe}" libDravinImport.so.1 "dravin import consumer: all checks passed")
