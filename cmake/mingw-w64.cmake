# Cross-building for 64-bit Windows with Debian's mingw-w64 (the posix
# threads flavour, for std::thread and std::mutex): cmake
# -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake. The programs are linked
# statically, so that kalendrix.exe needs no DLL beside the system's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KALENDRIX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KALENDRIX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KALENDRIX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KALENDRIX_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KALENDRIX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
