# Static ppc64el build on musl; the row "ppc64el" of architectures.txt says with
# what.
set(RMDX_ARCH ppc64el)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
