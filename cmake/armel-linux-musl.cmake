# Static armel build on musl; the row "armel" of architectures.txt says with
# what.
set(RMDX_ARCH armel)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
