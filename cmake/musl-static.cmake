# Shared part of the static musl toolchains. The including file sets
# RMDX_ARCH, a name of tables/architectures.txt, whose row gives the
# processor, the compiler, the emulator and Debian's musl.
#
# The C library is musl, reached directly: its headers instead of glibc's
# and libstdc++'s, its start files, and libc.a. No C++ runtime is linked;
# libgcc only supplies the odd compiler helper. Nor are gcc's crtbegin and
# crtend: they register exception frames and run .ctors/.dtors lists,
# and these programs have neither (musl runs .init_array itself). A static
# object with a destructor would need their __dso_handle and fail to link,
# rather than go wrong quietly.
#
# musl is Debian's musl-dev of the suite the table names, fetched by name
# and unpacked into the build cache (cmake/fetch_musl.sh), so that the
# machine needs no foreign dpkg architecture and every host release links
# the same musl. With RMDX_MUSL_SYSTEM set (the plain configure of a
# distribution's package build), the musl-dev installed on the machine is
# linked instead.

include("${CMAKE_CURRENT_LIST_DIR}/architectures.cmake")
rmdx_architecture("${RMDX_ARCH}" rmdx_row)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR "${RMDX_ARCH}")
set(RMDX_MUSL ON)
set(RMDX_TRIPLET "${rmdx_row_musl}")
set(RMDX_LOAD_ALIGN "${rmdx_row_align}")
if(rmdx_row_gnu STREQUAL "-")
    set(rmdx_table_cxx g++)
    set(rmdx_objcopy objcopy)
else()
    set(rmdx_table_cxx "${rmdx_row_gnu}-g++")
    set(CMAKE_STRIP "${rmdx_row_gnu}-strip")
    set(rmdx_objcopy "${rmdx_row_gnu}-objcopy")
endif()
# A compiler the user names (CMAKE_CXX_COMPILER, or CXX on the first
# configure) is used when it is g++ for the table's target, and refused
# otherwise, never replaced: the link takes libgcc's helpers from the
# compiler's own directory, and the release's bytes, its LTO and the
# licences it records are those of g++ (clang builds the host tests).
if(DEFINED CMAKE_CXX_COMPILER)
    set(rmdx_named_cxx "${CMAKE_CXX_COMPILER}")
else()
    set(rmdx_named_cxx "$ENV{CXX}")
endif()
if(rmdx_named_cxx)
    execute_process(COMMAND "${rmdx_table_cxx}" -dumpmachine
        OUTPUT_VARIABLE rmdx_table_machine OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND "${rmdx_named_cxx}" -dumpmachine
        OUTPUT_VARIABLE rmdx_named_machine OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND "${rmdx_named_cxx}" -E -dM -x c++ /dev/null
        OUTPUT_VARIABLE rmdx_named_macros ERROR_QUIET RESULT_VARIABLE rmdx_status)
    if(NOT rmdx_status EQUAL 0 OR rmdx_named_macros MATCHES "#define __clang__ "
        OR NOT rmdx_named_macros MATCHES "#define __GNUC__ " OR NOT rmdx_named_machine STREQUAL rmdx_table_machine)
        # The leading space keeps CMake from wrapping the one line.
        message(FATAL_ERROR " ${rmdx_named_cxx} is not g++ for ${rmdx_table_machine}: only g++ builds rmdx (it links gcc's own libgcc, and the release's bytes and recorded licences are g++'s); configure without CMAKE_CXX_COMPILER and CXX, or name ${rmdx_table_cxx}")
    endif()
    set(CMAKE_CXX_COMPILER "${rmdx_named_cxx}")
else()
    set(CMAKE_CXX_COMPILER "${rmdx_table_cxx}")
endif()
if(NOT rmdx_row_user STREQUAL "-")
    set(CMAKE_CROSSCOMPILING_EMULATOR "${rmdx_row_user}")
endif()

# The checks CMake compiles read this file again, without the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RMDX_MUSL_SYSTEM RMDX_STATIC_PIE)
if(RMDX_MUSL_SYSTEM)
    set(RMDX_MUSL_ROOT "")
    set(RMDX_MUSL_PACKAGE "")
else()
    execute_process(COMMAND sh "${CMAKE_CURRENT_LIST_DIR}/fetch_musl.sh" "${rmdx_row_suite}" "${rmdx_row_debian}"
        OUTPUT_VARIABLE rmdx_musl_entry OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rmdx_status)
    if(NOT rmdx_status EQUAL 0)
        message(FATAL_ERROR " cannot fetch musl-dev (${rmdx_row_suite} ${rmdx_row_debian}) into the build cache")
    endif()
    set(RMDX_MUSL_ROOT "${rmdx_musl_entry}/root")
    file(READ "${rmdx_musl_entry}/taken" RMDX_MUSL_PACKAGE)
    string(STRIP "${RMDX_MUSL_PACKAGE}" RMDX_MUSL_PACKAGE)
endif()
set(RMDX_MUSL_INCLUDE "${RMDX_MUSL_ROOT}/usr/include/${RMDX_TRIPLET}")
set(RMDX_MUSL_LIB "${RMDX_MUSL_ROOT}/usr/lib/${RMDX_TRIPLET}")
if(NOT EXISTS "${RMDX_MUSL_LIB}/libc.a" OR NOT EXISTS "${RMDX_MUSL_INCLUDE}/stdlib.h")
    message(FATAL_ERROR " musl for ${RMDX_TRIPLET} is not installed (${RMDX_MUSL_LIB}/libc.a): "
        "install Debian's musl-dev for ${rmdx_row_debian}")
endif()

# A static PIE (RMDX_STATIC_PIE) starts from musl's rcrt1.o, which
# applies the binary's own relocations before anything else runs. The
# linker is told so itself: gcc's -static-pie is not known to every
# target's driver (32-bit Arm's asks for a dynamic loader instead).
if(RMDX_STATIC_PIE)
    set(rmdx_crt1 rcrt1.o)
    set(rmdx_code_model -fPIE)
    set(rmdx_static "-static -Wl,-pie -Wl,--no-dynamic-linker -Wl,-z,text")
else()
    set(rmdx_crt1 crt1.o)
    set(rmdx_code_model -fno-pie)
    set(rmdx_static "-static -no-pie")
endif()

# The start files, without their debug sections: riscv64's carry DWARF
# with relocations that Debian 12's ld crashes on. The stripped binary is
# the same either way, and rmdx's own debug sections stay for
# RMDX_STRIP=OFF. (This file is read again for every check CMake compiles,
# each in a directory of its own.)
set(rmdx_start "${CMAKE_BINARY_DIR}/musl-start")
file(MAKE_DIRECTORY "${rmdx_start}")
foreach(object ${rmdx_crt1} crti.o crtn.o)
    execute_process(COMMAND "${rmdx_objcopy}" --strip-debug "${RMDX_MUSL_LIB}/${object}" "${rmdx_start}/${object}"
        RESULT_VARIABLE rmdx_status)
    if(NOT rmdx_status EQUAL 0)
        message(FATAL_ERROR "${rmdx_objcopy} cannot copy ${RMDX_MUSL_LIB}/${object}")
    endif()
endforeach()
# CMakeLists.txt reads this file once before project() for its refusals
# alone (rmdx_toolchain_refusals), every one of them above: refused there,
# the configure stops with that one error, before CMake's system detection
# adds one of its own.
if(RMDX_TOOLCHAIN_REFUSALS_ONLY)
    return()
endif()

set(CMAKE_CXX_FLAGS_INIT "-nostdinc -nostdinc++ -isystem \"${RMDX_MUSL_INCLUDE}\"")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT} -fno-asynchronous-unwind-tables -fno-unwind-tables")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT} ${rmdx_code_model} -ffunction-sections -fdata-sections")

# libc and libgcc as a group: on 32-bit Arm libgcc's division helpers call
# musl's raise() for a division by zero, so each may need the other. The
# rule is a shell command line: its paths are quoted, as the tree or the
# build cache may lie under a directory whose name holds a space.
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> ${rmdx_static} -nostdlib \
\"${rmdx_start}/${rmdx_crt1}\" \"${rmdx_start}/crti.o\" <OBJECTS> -o <TARGET> <LINK_LIBRARIES> \
\"-L${RMDX_MUSL_LIB}\" -Wl,--start-group -lc -lgcc -Wl,--end-group \"${rmdx_start}/crtn.o\"")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
