# What a Windows cross build needs besides the MinGW-w64 tree, included right after project()
# by the MinGW toolchain file (cmake/mingw-w64-x86_64.cmake).
#
# - The header-only library the project uses from the Linux system (standalone Asio) is linked
#   into a folder of the build, which every target gets as a system include directory. The
#   cross compiler never sees the whole of /usr/include, whose C library and system headers are
#   Linux's.
# - GoogleTest is built from Debian's sources (/usr/src/googletest) with the cross compiler and
#   stands in for find_package(GTest).
# - Programs built for Windows (the test programs, through ctest) run under Wine, through
#   <build>/wine-run, in a Wine prefix of the build's own (<build>/wine-prefix).
include_guard(GLOBAL)

set(VELMORA_LINUX_INCLUDE_DIR /usr/include CACHE PATH
    "Where the Linux system's header-only libraries (Asio) are")
set(VELMORA_LINUX_HEADERS asio asio.hpp)

set(velmora_header_links ${CMAKE_BINARY_DIR}/linux-headers)
file(MAKE_DIRECTORY ${velmora_header_links})
foreach(name IN LISTS VELMORA_LINUX_HEADERS)
    set(target ${VELMORA_LINUX_INCLUDE_DIR}/${name})
    if(NOT EXISTS ${target})
        message(FATAL_ERROR "${target} is missing: install libasio-dev "
                            "(scripts/install-deps.sh --windows)")
    endif()
    file(CREATE_LINK ${target} ${velmora_header_links}/${name} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${velmora_header_links})

if(NOT DEFINED VELMORA_BUILD_TESTS OR VELMORA_BUILD_TESTS)
    set(VELMORA_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
        "GoogleTest sources to build for the target (Debian package googletest)")
    if(NOT EXISTS ${VELMORA_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
        message(FATAL_ERROR "No GoogleTest sources in ${VELMORA_GOOGLETEST_SOURCE_DIR}: "
                            "install the googletest package")
    endif()
    include(FetchContent)
    # A local source folder, nothing is downloaded; find_package(GTest) is answered by it.
    FetchContent_Declare(GTest SOURCE_DIR ${VELMORA_GOOGLETEST_SOURCE_DIR} OVERRIDE_FIND_PACKAGE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    FetchContent_MakeAvailable(GTest)
    foreach(lib gtest gtest_main gmock gmock_main)
        if(TARGET ${lib} AND NOT TARGET GTest::${lib})
            add_library(GTest::${lib} ALIAS ${lib})
        endif()
    endforeach()
endif()

find_program(VELMORA_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
find_program(VELMORA_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine
             NO_CMAKE_FIND_ROOT_PATH)
if(VELMORA_WINE AND VELMORA_WINESERVER)
    set(VELMORA_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
    endif()
else()
    message(STATUS "Wine not found (package wine64): the test programs can be built, not run")
endif()
