# Static aarch64 build on musl; the row "aarch64" of architectures.txt says with
# what.
set(RMDX_ARCH aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
