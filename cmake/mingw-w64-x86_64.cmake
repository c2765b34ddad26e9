# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the -posix
# thread model, for std::thread and std::mutex), the programs run by Wine:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# scripts/test-windows does this, with the test dependencies built for
# Windows in build-windows/deps (found there through TESSOKIT_WINDOWS_DEPS).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER   x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  x86_64-w64-mingw32-windres)
set(CMAKE_NM           x86_64-w64-mingw32-nm)
set(CMAKE_OBJDUMP      x86_64-w64-mingw32-objdump)

# Libraries built for Windows, beside the compiler's own.
if(NOT TESSOKIT_WINDOWS_DEPS AND DEFINED ENV{TESSOKIT_WINDOWS_DEPS})
  set(TESSOKIT_WINDOWS_DEPS $ENV{TESSOKIT_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TESSOKIT_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(TESSOKIT_WINDOWS_DEPS)
  # pkg-config reads only the .pc files of the Windows libraries.
  set(ENV{PKG_CONFIG_LIBDIR} ${TESSOKIT_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# ctest runs the programs with Wine, in a Wine prefix of the build's own so
# that a fresh machine starts clean.
if(NOT TESSOKIT_WINEPREFIX)
  if(DEFINED ENV{WINEPREFIX})
    set(TESSOKIT_WINEPREFIX $ENV{WINEPREFIX})
  else()
    set(TESSOKIT_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
  endif()
endif()
find_program(TESSOKIT_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(TESSOKIT_WINE NAMES wine64 wine)
# (No Mono or Gecko: a new prefix asks for no download.)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= WINEPREFIX=${TESSOKIT_WINEPREFIX}
    ${TESSOKIT_WINE})
