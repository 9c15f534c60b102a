# Cross build for Windows with Debian's MinGW-w64 (the posix thread model, which std::thread
# needs); tests run under Wine. Included by the toolchain file of each architecture, which sets
# KR_MINGW_ARCH.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${KR_MINGW_ARCH})
set(CMAKE_C_COMPILER ${KR_MINGW_ARCH}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${KR_MINGW_ARCH}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${KR_MINGW_ARCH}-w64-mingw32-windres)
# KR_WINDOWS_DEPS: where dev.sh puts GoogleTest built for the target and the header-only libraries.
set(CMAKE_FIND_ROOT_PATH /usr/${KR_MINGW_ARCH}-w64-mingw32 ${KR_WINDOWS_DEPS})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KR_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(KR_WINE NAMES wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KR_WINE})
