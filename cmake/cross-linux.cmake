# What the Linux cross toolchain files share.  The including file sets
# DRAVIN_CROSS_TRIPLET, DRAVIN_CROSS_QEMU and CMAKE_SYSTEM_PROCESSOR.
# CTest and test discovery run the target's programs through QEMU with the
# sysroot Debian's cross packages install under /usr/TRIPLET.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_C_COMPILER NAMES ${DRAVIN_CROSS_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${DRAVIN_CROSS_TRIPLET}-g++ REQUIRED)
find_program(DRAVIN_QEMU_PROGRAM NAMES ${DRAVIN_CROSS_QEMU} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${DRAVIN_QEMU_PROGRAM} -L /usr/${DRAVIN_CROSS_TRIPLET})

# Target libraries unpacked outside the sysroot (tests/cross/target_libtiff.sh
# puts Debian's libtiff there), folders separated by colons: found when
# linking and, under QEMU, when the programs run.
set(DRAVIN_CROSS_LIBRARY_DIRS "" CACHE STRING "Folders of target libraries outside the sysroot")
if(DRAVIN_CROSS_LIBRARY_DIRS)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${DRAVIN_CROSS_LIBRARY_DIRS}")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${DRAVIN_CROSS_LIBRARY_DIRS}")
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E LD_LIBRARY_PATH=${DRAVIN_CROSS_LIBRARY_DIRS})
endif()

# Debian has no cross build of GoogleTest: its sources are built with this
# toolchain inside the build (see cmake/DravinGoogleTest.cmake).
set(DRAVIN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")

# Headers and libraries from the sysroot only, programs from the build
# machine.
set(CMAKE_FIND_ROOT_PATH /usr/${DRAVIN_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
