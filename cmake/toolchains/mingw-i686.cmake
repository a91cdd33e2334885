# The i686 Windows build, built only: the machines the suite runs on cannot
# run 32-bit Windows code.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
