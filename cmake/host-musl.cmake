# The toolchain of a plain configure (no preset, no toolchain file, as
# distribution recipes run it): the static musl build for the machine
# CMake runs on, through that architecture's own toolchain file.
execute_process(COMMAND uname -m OUTPUT_VARIABLE rmdx_host_machine
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rmdx_uname_status)
if(NOT rmdx_uname_status EQUAL 0)
    message(FATAL_ERROR "uname -m failed: cannot tell the machine to build for")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/musl-arch.cmake")
rmdx_musl_arch("${rmdx_host_machine}" rmdx_host_arch)
include("${CMAKE_CURRENT_LIST_DIR}/${rmdx_host_arch}-linux-musl.cmake")
# The build runs where it is built: its tests need no emulator.
unset(CMAKE_CROSSCOMPILING_EMULATOR)
