# 32-bit Windows, the release target: it runs on 32- and 64-bit Windows.
set(KR_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
