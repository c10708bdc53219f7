# Static i386 build on musl with Debian's cross g++. The x86_64 kernels
# this project is tested on run it directly.
set(CMAKE_SYSTEM_PROCESSOR i386)
set(RMDX_TRIPLET i386-linux-musl)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_STRIP i686-linux-gnu-strip)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
