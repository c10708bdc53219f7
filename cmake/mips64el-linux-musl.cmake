# Static mips64el build on musl; the row "mips64el" of architectures.txt says with
# what.
set(RMDX_ARCH mips64el)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
