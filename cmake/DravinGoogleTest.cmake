# GoogleTest for the tests: the installed package, or for a cross build
# (where the host's libgtest can't link) its sources built with the target's
# compiler when DRAVIN_GOOGLETEST_SOURCE names them.
if(CMAKE_CROSSCOMPILING AND DRAVIN_GOOGLETEST_SOURCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${DRAVIN_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
