# Cross-building for 64-bit Windows from Debian with MinGW-w64 (the posix
# thread model: std::thread and std::mutex need it).
#
# The dependencies come from scripts/windows-deps, which builds them into one
# prefix. Set VELORUN_WINDOWS_PREFIX (cache or environment) when it is not the
# default build/windows-deps/prefix of this source tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELORUN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELORUN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELORUN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELORUN_MINGW_TRIPLE}-windres)
# The -posix names of gcc-ar and gcc-ranlib keep LTO objects readable.
set(CMAKE_AR ${VELORUN_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VELORUN_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT VELORUN_WINDOWS_PREFIX)
  if(DEFINED ENV{VELORUN_WINDOWS_PREFIX})
    set(VELORUN_WINDOWS_PREFIX "$ENV{VELORUN_WINDOWS_PREFIX}")
  else()
    get_filename_component(VELORUN_WINDOWS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps/prefix" ABSOLUTE)
  endif()
endif()
set(VELORUN_WINDOWS_PREFIX "${VELORUN_WINDOWS_PREFIX}" CACHE PATH "Where scripts/windows-deps installed the Windows dependencies")
# try_compile projects read the toolchain file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELORUN_WINDOWS_PREFIX)

# Libraries, headers and package files only from the MinGW runtime and our
# prefix (never the Linux ones in /usr); programs from the host. The
# header-only libraries that Debian packages were copied into the prefix, so
# the rest of /usr/include stays out of reach.
set(CMAKE_FIND_ROOT_PATH /usr/${VELORUN_MINGW_TRIPLE} "${VELORUN_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The prefix is searched as a root of its own ("/" inside it), so
# lib/cmake/<Package> and lib/pkgconfig are found as on Linux.
list(APPEND CMAKE_PREFIX_PATH /)

# A static Assimp names zlib and minizip by their short names (-lz,
# -lminizip), which the linker finds in the prefix.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${VELORUN_WINDOWS_PREFIX}/lib")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-L${VELORUN_WINDOWS_PREFIX}/lib")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-L${VELORUN_WINDOWS_PREFIX}/lib")

# pkg-config (FindFreetype and others may ask it) looks only into the prefix.
set(ENV{PKG_CONFIG_LIBDIR} "${VELORUN_WINDOWS_PREFIX}/lib/pkgconfig:${VELORUN_WINDOWS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
