# Cross-building for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu:
# cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake. The programs
# run on an aarch64 machine, or here under qemu-aarch64-static.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KALENDRIX_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${KALENDRIX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KALENDRIX_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${KALENDRIX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The tests' programs run under qemu; the library path lets the dynamic
# ones find the cross C and C++ run-times.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/${KALENDRIX_TRIPLET})
