# Static i386 build on musl; the row "i386" of architectures.txt says with
# what.
set(RMDX_ARCH i386)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
