# The x86_64 Windows build. Its test programs run under Wine: ctest starts
# them through wine64, in the prefix and with the server that
# scripts/test-windows.sh prepares.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
