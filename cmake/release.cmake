# Makes the release from the static builds: for each architecture the
# stripped binary in dist/<arch>/rmdx and the tarball
# dist/rmdx-<version>-<arch>.tar.gz (bin/rmdx and share/man/man1/rmdx.1
# under rmdx-<version>-<arch>/), then dist/SHA256SUMS over the tarballs.
#
#   cmake [-DBUILD_ROOT=build] [-DDIST=dist] -P cmake/release.cmake
#
# Run after the presets aarch64, armhf, i386 and x86_64 are built.
# Relative paths are taken from the source tree.
#
# The bytes depend on nothing but the sources: the binaries carry no build
# path (-ffile-prefix-map) and no build id, and the archives have sorted
# members, one fixed owner, normalised modes, every mtime at
# SOURCE_DATE_EPOCH (the environment's, or else the last commit's time)
# and a gzip header without name or time.
cmake_minimum_required(VERSION 3.25)

get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT DEFINED BUILD_ROOT)
    set(BUILD_ROOT build)
endif()
if(NOT DEFINED DIST)
    set(DIST dist)
endif()
get_filename_component(build_root "${BUILD_ROOT}" ABSOLUTE BASE_DIR "${source_dir}")
get_filename_component(dist "${DIST}" ABSOLUTE BASE_DIR "${source_dir}")
set(arches aarch64 armhf i386 x86_64)

file(STRINGS "${source_dir}/CMakeLists.txt" project_line REGEX "^project\\(rmdx VERSION ")
if(NOT project_line MATCHES "VERSION ([0-9][0-9.]*)")
    message(FATAL_ERROR "release: no project version in ${source_dir}/CMakeLists.txt")
endif()
set(version "${CMAKE_MATCH_1}")

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
    execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE git_status ERROR_QUIET)
    if(NOT git_status EQUAL 0)
        set(epoch "")
    endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "release: set SOURCE_DATE_EPOCH (no git commit to take the time from)")
endif()

foreach(tool tar gzip)
    find_program(${tool}_program ${tool})
    if(NOT ${tool}_program)
        message(FATAL_ERROR "release: ${tool} not found")
    endif()
endforeach()

set(stage_root "${build_root}/release")
file(REMOVE_RECURSE "${stage_root}")
file(MAKE_DIRECTORY "${dist}")
set(sums "")
foreach(arch IN LISTS arches)
    set(build "${build_root}/${arch}")
    if(NOT EXISTS "${build}/rmdx" OR NOT EXISTS "${build}/cmake_install.cmake")
        message(FATAL_ERROR "release: no build in ${build}; build the preset ${arch} first")
    endif()
    set(name "rmdx-${version}-${arch}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${stage_root}/${name}"
        RESULT_VARIABLE status OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "release: cmake --install ${build} failed")
    endif()

    file(MAKE_DIRECTORY "${dist}/${arch}")
    file(COPY_FILE "${stage_root}/${name}/bin/rmdx" "${dist}/${arch}/rmdx")

    set(tarball "${name}.tar.gz")
    execute_process(
        COMMAND "${tar_program}" --sort=name --format=gnu "--mtime=@${epoch}"
            --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX
            -C "${stage_root}" -cf - "${name}"
        COMMAND "${gzip_program}" -9 -n
        OUTPUT_FILE "${dist}/${tarball}"
        RESULTS_VARIABLE statuses)
    if(NOT statuses STREQUAL "0;0")
        message(FATAL_ERROR "release: packing ${tarball} failed")
    endif()
    file(SHA256 "${dist}/${tarball}" sum)
    string(APPEND sums "${sum}  ${tarball}\n")
    message(STATUS "release: ${dist}/${tarball}")
endforeach()
file(WRITE "${dist}/SHA256SUMS" "${sums}")
message(STATUS "release: ${dist}/SHA256SUMS")
