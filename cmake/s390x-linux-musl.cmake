# Static s390x build on musl; the row "s390x" of architectures.txt says with
# what.
set(RMDX_ARCH s390x)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
