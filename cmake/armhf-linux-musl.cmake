# Static armhf build on musl; the row "armhf" of architectures.txt says with
# what.
set(RMDX_ARCH armhf)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
