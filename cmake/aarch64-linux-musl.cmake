# Static aarch64 build on musl with Debian's cross g++; CTest runs its test
# programs under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(RMDX_TRIPLET aarch64-linux-musl)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_STRIP aarch64-linux-gnu-strip)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
