# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix).
#
#   cmake -S . -B build/windows -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake
#
# The posix thread variant of the compiler is used: the default (win32) variant of Debian's
# MinGW-w64 has no std::thread and no std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW_TRIPLET}-windres)

# Libraries and packages come from the MinGW tree only, never from the Linux system; the few
# header-only libraries the project takes from the Linux system are linked in one by one
# (cmake/windows-dependencies.cmake).
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Self-contained executables: the C++ run-time, libgcc and winpthread are linked in, so the
# programs run without any MinGW DLL beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Header links, GoogleTest for the target and the Wine runner for the tests, set up right after
# the project's project() call.
get_property(velmora_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT velmora_in_try_compile)
    set(CMAKE_PROJECT_velmora_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/windows-dependencies.cmake)
endif()
