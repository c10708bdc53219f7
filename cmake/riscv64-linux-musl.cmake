# Static riscv64 build on musl; the row "riscv64" of architectures.txt says with
# what.
set(RMDX_ARCH riscv64)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
