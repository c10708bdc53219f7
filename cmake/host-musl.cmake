# The toolchain of a plain configure (no preset, no toolchain file, as
# distribution recipes run it): the static musl build for the machine
# CMake runs on, with the musl-dev installed there. A Debian package build
# names the architecture it builds for (DEB_HOST_ARCH, cross or not);
# otherwise dpkg names the machine, when it is there: uname -m cannot tell
# armel from armhf (armv7l on either) nor MIPS's byte order.
set(rmdx_host_machine "$ENV{DEB_HOST_ARCH}")
if(NOT rmdx_host_machine)
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE rmdx_host_machine
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT rmdx_host_machine)
    execute_process(COMMAND uname -m OUTPUT_VARIABLE rmdx_host_machine
        OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rmdx_status)
    if(NOT rmdx_status EQUAL 0)
        message(FATAL_ERROR "neither dpkg --print-architecture nor uname -m: cannot tell the machine to build for")
    endif()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/architectures.cmake")
rmdx_architecture_of("${rmdx_host_machine}" RMDX_ARCH)
set(RMDX_MUSL_SYSTEM ON)
include("${CMAKE_CURRENT_LIST_DIR}/musl-static.cmake")
# A native build's tests need no emulator; a package's cross build runs
# none of them.
unset(CMAKE_CROSSCOMPILING_EMULATOR)
