# Cross-building the Windows program on Linux: MinGW-w64 for x86_64, the posix thread flavour (the win32
# flavour has no std::thread or std::mutex), linked statically so that the .exe needs no DLL beside it.
# The libraries that Debian has no MinGW package for are built by tools/build-windows.sh into
# build/windows-deps/prefix. Programs built here run under wine64, also when ctest runs the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PIANO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PIANO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PIANO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PIANO_MINGW_TRIPLE}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

get_filename_component(PIANO_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/prefix" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${PIANO_MINGW_TRIPLE} ${PIANO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# libz-mingw-w64-dev ships both libz.a and the import library of zlib1.dll: take the static one.
set(ZLIB_USE_STATIC_LIBS ON)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(PIANO_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PIANO_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PIANO_WINE64})
endif()
