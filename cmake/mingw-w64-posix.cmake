# Cross build for 64-bit Windows with MinGW-w64 on Debian. The "posix" thread model: the
# default "win32" one has no std::thread, std::mutex or <future> in GCC 12.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

# Libraries and headers are searched for in the MinGW sysroot only; programs on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static executables: they import only system DLLs, so they run anywhere without the MinGW
# runtime DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# ctest and gtest_discover_tests run the .exe files through Wine, by way of a script that starts
# a program again when Wine failed to start it at all.
find_program(REVAZ_WINE wine)
find_program(REVAZ_BASH bash)
if(REVAZ_WINE AND REVAZ_BASH)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${REVAZ_BASH} ${CMAKE_CURRENT_LIST_DIR}/../scripts/run-under-wine.sh)
endif()
