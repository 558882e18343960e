# Install rules: the public headers, the three shared libraries with their
# version links, a CMake package (find_package(Dravin CONFIG) ->
# Dravin::dravin, Dravin::grid and Dravin::import) and a pkg-config file
# for each library, all under the GNUInstallDirs paths.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DRAVIN_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Dravin"
    CACHE STRING "Where the CMake package files go, relative to the prefix")
set(DRAVIN_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
    CACHE STRING "Where dravin.pc goes, relative to the prefix")
mark_as_advanced(DRAVIN_INSTALL_CMAKEDIR DRAVIN_INSTALL_PKGCONFIGDIR)

# The target's install interface names include/; a different include
# directory is added to it here, so that the exported target finds the
# header wherever it goes.
set(dravin_includes_destination)
if(NOT CMAKE_INSTALL_INCLUDEDIR STREQUAL "include")
  set(dravin_includes_destination INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

# The real file and its SONAME link are the runtime; the unversioned link,
# the header and the package files are what a build against Dravin needs.
install(TARGETS dravin dravin_grid dravin_import_library
  EXPORT DravinTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
          NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  ${dravin_includes_destination})
install(FILES ${PROJECT_SOURCE_DIR}/include/dravin_common.h ${PROJECT_SOURCE_DIR}/include/dravin.h ${PROJECT_SOURCE_DIR}/include/dravin_grid.h
  ${PROJECT_SOURCE_DIR}/include/dravin_import.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)

# The CMake package.  Everything in it is relative to the file's own place,
# so the installed tree can be moved or unpacked under another prefix.
install(EXPORT DravinTargets
  NAMESPACE Dravin::
  FILE DravinTargets.cmake
  DESTINATION ${DRAVIN_INSTALL_CMAKEDIR}
  COMPONENT Development)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/DravinConfig.cmake.in
  ${PROJECT_BINARY_DIR}/DravinConfig.cmake
  INSTALL_DESTINATION ${DRAVIN_INSTALL_CMAKEDIR})
# Same major version: 1.x serves any request for 1.y with y <= x, and no
# request for another major version.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/DravinConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/DravinConfig.cmake
  ${PROJECT_BINARY_DIR}/DravinConfigVersion.cmake
  DESTINATION ${DRAVIN_INSTALL_CMAKEDIR}
  COMPONENT Development)

# The pkg-config file.  Its directories are written relative to ${prefix}
# where GNUInstallDirs gives relative ones.  The prefix itself is filled in
# at install time, so `cmake --install --prefix <dir>` yields a file that
# points into <dir>, not at the prefix the build was configured with.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(DRAVIN_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(DRAVIN_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# First pass, now: everything but the prefix, which stays a placeholder
# for the second pass.
set(DRAVIN_PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
foreach(pc dravin dravin-grid dravin-import)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in
    ${PROJECT_BINARY_DIR}/${pc}.pc.in @ONLY)
  # Second pass, while installing: the prefix being installed to.  This code
  # runs before the install(FILES) below, which copies its result.
  install(CODE "configure_file(\"${PROJECT_BINARY_DIR}/${pc}.pc.in\" \"${PROJECT_BINARY_DIR}/${pc}.pc\" @ONLY)"
    COMPONENT Development)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc
    DESTINATION ${DRAVIN_INSTALL_PKGCONFIGDIR}
    COMPONENT Development)
endforeach()
