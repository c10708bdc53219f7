# Static x86_64 build on musl; the row "x86_64" of architectures.txt says with
# what.
set(RMDX_ARCH x86_64)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
