# rmdx taken into another project (add_subdirectory, FetchContent). That
# project's compiler, flags and C library are not the launcher's, so the
# launcher is built as a project of its own, with the static musl
# toolchain for the consumer's processor (RMDX_ARCH), and installed into
# the consumer's bin directory, where its ormadex goes too. The bytes are
# those of a build of its own.
include(ExternalProject)
include(GNUInstallDirs)
include("${CMAKE_CURRENT_LIST_DIR}/architectures.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/source-date.cmake")

# The launcher's own configure runs only when the consumer builds. The
# source date is taken here, so that a tree without one (a plain copy
# inside the consumer's repository) stops the consumer's configure and
# says why, and it is handed to that configure, so that a
# SOURCE_DATE_EPOCH given to this one holds for the build as well.
rmdx_source_date_epoch("${PROJECT_SOURCE_DIR}" rmdx_source_epoch)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    rmdx_source_date_depends("${PROJECT_SOURCE_DIR}")
endif()

if(NOT RMDX_ARCH)
    rmdx_architecture_of("${CMAKE_SYSTEM_PROCESSOR}" rmdx_default_arch)
endif()
rmdx_architectures(rmdx_names)
string(REPLACE ";" ", " rmdx_names "${rmdx_names}")
set(RMDX_ARCH "${rmdx_default_arch}" CACHE STRING "Architecture of the launcher: ${rmdx_names}")
rmdx_architecture_of("${RMDX_ARCH}" rmdx_arch)

set(rmdx_build "${CMAKE_CURRENT_BINARY_DIR}/launcher")
ExternalProject_Add(rmdx
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${rmdx_build}"
    CMAKE_COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${rmdx_source_epoch}" "${CMAKE_COMMAND}"
    CMAKE_ARGS
        "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${rmdx_arch}-linux-musl.cmake"
        -DCMAKE_BUILD_TYPE=MinSizeRel
        -DBUILD_TESTING=OFF
        "-DRMDX_STRIP=${RMDX_STRIP}"
    INSTALL_COMMAND ""
    # The launcher's own build knows when its sources changed.
    BUILD_ALWAYS ON)

install(PROGRAMS "${rmdx_build}/rmdx" DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${rmdx_build}/rmdx.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
