# Cross-compiles for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu;
# the tests run under QEMU user mode (qemu-user) with the cross sysroot:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#   cmake --build build-aarch64 -j8 && ctest --test-dir build-aarch64
set(DRAVIN_CROSS_TRIPLET aarch64-linux-gnu)
set(DRAVIN_CROSS_QEMU qemu-aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
