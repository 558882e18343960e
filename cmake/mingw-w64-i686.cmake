# Cross-compiles Dravin.dll for 32-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-i686):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
#         -DDRAVIN_BUILD_TESTS=OFF -DDRAVIN_BUILD_EXAMPLES=OFF
# The compilers with the win32 thread model are taken when they are
# installed: their runtime needs no threading library at all.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)  # turns on the SSE2 arithmetic options

set(DRAVIN_MINGW_TRIPLET i686-w64-mingw32)
find_program(CMAKE_C_COMPILER
  NAMES ${DRAVIN_MINGW_TRIPLET}-gcc-win32 ${DRAVIN_MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER
  NAMES ${DRAVIN_MINGW_TRIPLET}-g++-win32 ${DRAVIN_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${DRAVIN_MINGW_TRIPLET}-windres)

# Headers and libraries come from the MinGW sysroot only, programs from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${DRAVIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
