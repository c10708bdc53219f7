# Makes the release from the static builds: for each architecture the
# stripped binary in dist/<arch>/rmdx and the tarball
# dist/rmdx-<version>-<arch>.tar.gz, which holds under rmdx-<version>-<arch>/
# what an install holds (bin/rmdx, share/man/man1/rmdx.1) and the licences
# in share/doc/rmdx/: LICENSE, and for each library linked into the
# binary the copyright file of the Debian package it came from, as the
# build tree's linked-libraries.txt names it. Then dist/SHA256SUMS over the bare
# binaries and the tarballs.
#
#   cmake [-DBUILD_ROOT=build] [-DDIST=dist] -P cmake/release.cmake
#
# Run after the preset of every architecture in cmake/architectures.txt
# is built.
# Relative paths are taken from the source tree.
#
# The bytes depend on nothing but the sources: the binaries carry no build
# path (-ffile-prefix-map) and no build id, and the archives have sorted
# members, one fixed owner, normalised modes, every mtime at
# SOURCE_DATE_EPOCH and a gzip header without name or time.
# SOURCE_DATE_EPOCH is the environment's, or else the last commit's time;
# in a tree git cannot read, set it to the time of the sources.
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
include("${source_dir}/cmake/architectures.cmake")
rmdx_architectures(arches)
list(SORT arches)

file(STRINGS "${source_dir}/CMakeLists.txt" project_line REGEX "^project\\(rmdx VERSION ")
if(NOT project_line MATCHES "VERSION ([0-9][0-9.]*)")
    message(FATAL_ERROR "release: no project version in ${source_dir}/CMakeLists.txt")
endif()
set(version "${CMAKE_MATCH_1}")

include("${source_dir}/cmake/source-date.cmake")
rmdx_source_date_epoch("${source_dir}" epoch)

foreach(tool tar gzip)
    string(MAKE_C_IDENTIFIER "${tool}" tool_var)
    find_program(${tool_var}_program ${tool})
    if(NOT ${tool_var}_program)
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
    file(STRINGS "${build}/CMakeCache.txt" unstripped REGEX "^RMDX_STRIP:BOOL=(OFF|FALSE|NO|0)$")
    if(unstripped)
        message(FATAL_ERROR "release: ${build} is configured with RMDX_STRIP=OFF; the release ships stripped binaries")
    endif()
    set(name "rmdx-${version}-${arch}")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${stage_root}/${name}"
        RESULT_VARIABLE status OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "release: cmake --install ${build} failed")
    endif()

    # The licences. The third parties' come from the package that holds
    # each library as linked, so they match the bytes in the binary.
    set(doc "${stage_root}/${name}/share/doc/rmdx")
    file(MAKE_DIRECTORY "${doc}/third-party")
    file(COPY_FILE "${source_dir}/LICENSE" "${doc}/LICENSE")
    if(NOT EXISTS "${build}/linked-libraries.txt")
        message(FATAL_ERROR "release: ${build} lists no linked libraries; configure it again")
    endif()
    file(STRINGS "${build}/linked-libraries.txt" libraries)
    foreach(library IN LISTS libraries)
        # PACKAGE VERSION COPYRIGHT_FILE LIBRARY_FILE, tab-separated.
        if(NOT library MATCHES "^([^\t]+)\t([^\t]+)\t([^\t]+)\t([^\t]+)$")
            message(FATAL_ERROR "release: ${build}/linked-libraries.txt: not PACKAGE, VERSION, COPYRIGHT_FILE, LIBRARY_FILE: ${library}")
        endif()
        set(package "${CMAKE_MATCH_1}")
        set(copyright "${CMAKE_MATCH_3}")
        if(NOT EXISTS "${copyright}")
            message(FATAL_ERROR "release: ${package} (which holds ${CMAKE_MATCH_4}) has no ${copyright}")
        endif()
        # Read and written, not copied: the doc directory is often a link.
        file(READ "${copyright}" text)
        file(WRITE "${doc}/third-party/${package}.copyright" "${text}")
    endforeach()

    file(MAKE_DIRECTORY "${dist}/${arch}")
    file(COPY_FILE "${stage_root}/${name}/bin/rmdx" "${dist}/${arch}/rmdx")
    file(SHA256 "${dist}/${arch}/rmdx" sum)
    string(APPEND sums "${sum}  ${arch}/rmdx\n")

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
