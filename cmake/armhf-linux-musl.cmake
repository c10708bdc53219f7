# Static 32-bit Arm (hard-float ABI) build on musl with Debian's cross g++;
# CTest runs its test programs under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armhf)
set(RMDX_TRIPLET arm-linux-musleabihf)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_STRIP arm-linux-gnueabihf-strip)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
