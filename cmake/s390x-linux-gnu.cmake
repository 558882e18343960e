# Cross-compiles for big-endian s390x Linux with Debian's g++-s390x-linux-gnu;
# the tests run under QEMU user mode (qemu-user) with the cross sysroot:
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
#   cmake --build build-s390x -j8 && ctest --test-dir build-s390x
set(DRAVIN_CROSS_TRIPLET s390x-linux-gnu)
set(DRAVIN_CROSS_QEMU qemu-s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
