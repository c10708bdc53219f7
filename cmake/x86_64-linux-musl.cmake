# Static x86_64 build on musl with the host's g++.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(RMDX_TRIPLET x86_64-linux-musl)
set(CMAKE_CXX_COMPILER g++)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
