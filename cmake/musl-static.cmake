# Shared part of the static musl toolchains. The including file sets
# RMDX_TRIPLET (Debian's musl multiarch directory, whole: aarch64-linux-musl,
# arm-linux-musleabihf, ...) and the compiler.
#
# The C library is musl, reached directly: its headers instead of glibc's
# and libstdc++'s, its start files, and libc.a. No C++ runtime is linked;
# libgcc only supplies the odd compiler helper. Nor are gcc's crtbegin and
# crtend: they register exception frames and run .ctors/.dtors lists,
# and these programs have neither (musl runs .init_array itself). A static
# object with a destructor would need their __dso_handle and fail to link,
# rather than go wrong quietly.

set(CMAKE_SYSTEM_NAME Linux)
set(RMDX_MUSL ON)

set(RMDX_MUSL_INCLUDE "/usr/include/${RMDX_TRIPLET}")
set(RMDX_MUSL_LIB "/usr/lib/${RMDX_TRIPLET}")
if(NOT EXISTS "${RMDX_MUSL_LIB}/libc.a" OR NOT EXISTS "${RMDX_MUSL_INCLUDE}/stdlib.h")
    message(FATAL_ERROR "musl for ${RMDX_TRIPLET} is not installed (${RMDX_MUSL_LIB}/libc.a): "
        "install Debian's musl-dev for that architecture")
endif()

set(CMAKE_CXX_FLAGS_INIT "-nostdinc -nostdinc++ -isystem ${RMDX_MUSL_INCLUDE}")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT} -fno-asynchronous-unwind-tables -fno-unwind-tables")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT} -fno-pie -ffunction-sections -fdata-sections")

# libc and libgcc as a group: on 32-bit Arm libgcc's division helpers call
# musl's raise() for a division by zero, so each may need the other.
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> -static -no-pie -nostdlib \
${RMDX_MUSL_LIB}/crt1.o ${RMDX_MUSL_LIB}/crti.o <OBJECTS> -o <TARGET> <LINK_LIBRARIES> \
-L${RMDX_MUSL_LIB} -Wl,--start-group -lc -lgcc -Wl,--end-group ${RMDX_MUSL_LIB}/crtn.o")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
