# Makes the release from the static builds: flat, one directory of files
# whose names differ, as a release page holds them. For each architecture:
#   dist/rmdx-<version>-<arch>          the stripped binary
#   dist/rmdx-<version>-<arch>.tar.gz   under rmdx-<version>-<arch>/ what an
#       install holds (bin/rmdx, share/man/man1/rmdx.1, and what
#       find_package(rmdx) reads in share/rmdx/cmake) and the licences in
#       share/doc/rmdx/: LICENSE, and in third-party/ for each library linked
#       into the binary the copyright file of the Debian package it came
#       from, as linked-libraries.txt names it, with the GPL-3 text
#       libgcc's points to
#   dist/rmdx_<version>-<revision>_<debian-arch>.deb  (cmake/release-deb.cmake)
#   dist/rmdx-<version>-<revision>.<rpm-arch>.rpm     (cmake/release-rpm.cmake)
#   dist/rmdx-<version>-<arch>.spdx.json              the bill of materials
#   dist/rmdx-<version>-<arch>.cdx.json               the same in CycloneDX
#       (both from one model, cmake/release_documents.py)
# the packages holding the very binary of dist/rmdx-<version>-<arch>, at
# the package revision RMDX_PACKAGE_REVISION of CMakeLists.txt; in the
# build root, dist/rmdx-<version>.buildinfo, the build record, and
# dist/rmdx-<version>.provenance.json, the SLSA provenance of every other
# file (cmake/release_documents.py as well). Then dist/SHA256SUMS over
# every one of those files, by those names, so that a user who downloaded
# one of them checks it with --ignore-missing; and dist/repository/, the
# apt and dnf repositories of those same packages
# (cmake/release-repositories.sh). Nothing here is signed, and no key
# changes a byte of it: script/sign-release adds signatures beside the
# files (SHA256SUMS, the repositories' metadata, the provenance) and
# touches none of them, so a rebuild without the key gets every byte. dist/<arch>/rmdx is the same binary under its own
# name, for running from the tree; it is no release file.
#
#   cmake [-DBUILD_ROOT=build] [-DDIST=dist] [-DARCHITECTURES=x86_64;...] \
#       -P cmake/release.cmake
#
# Run after the presets of every architecture in tables/architectures.txt
# are built (or of those ARCHITECTURES names: a partial release, for a
# check that needs one architecture's packages only).
# Relative paths are taken from the source tree.
#
# The bytes depend on nothing but the sources: the binaries carry no build
# path (-ffile-prefix-map) and no build id, and the archives have sorted
# members, one fixed owner, normalised modes, every mtime at
# SOURCE_DATE_EPOCH and a gzip header without name or time.
# SOURCE_DATE_EPOCH is the one cmake/source-date.cmake finds (see there);
# in a tree git cannot read, set it to the time of the sources (and
# RMDX_SOURCE_COMMIT to its commit, for the bill of materials).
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
if(DEFINED ARCHITECTURES)
    foreach(arch IN LISTS ARCHITECTURES)
        if(NOT arch IN_LIST arches)
            message(FATAL_ERROR "release: ${arch} is not an architecture of tables/architectures.txt")
        endif()
    endforeach()
    set(arches ${ARCHITECTURES})
endif()
list(SORT arches)

foreach(field version revision)
    execute_process(COMMAND sh "${source_dir}/lib/version.sh" "${source_dir}" ${field}
        OUTPUT_VARIABLE ${field} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "release: lib/version.sh could not read the ${field} of ${source_dir}/CMakeLists.txt")
    endif()
endforeach()
set(package_version "${version}-${revision}")

include("${source_dir}/cmake/source-date.cmake")
include("${source_dir}/cmake/source-commit.cmake")
include("${source_dir}/cmake/release-arch-names.cmake")
include("${source_dir}/cmake/release-files.cmake")
include("${source_dir}/cmake/release-licences.cmake")
include("${source_dir}/cmake/release-deb.cmake")
include("${source_dir}/cmake/release-rpm.cmake")
include("${source_dir}/cmake/architectures.cmake")
rmdx_source_date_epoch("${source_dir}" epoch)

foreach(tool tar gzip dpkg-deb rpmbuild sh python3)
    string(MAKE_C_IDENTIFIER "${tool}" tool_var)
    find_program(${tool_var}_program ${tool})
    if(NOT ${tool_var}_program)
        message(FATAL_ERROR "release: ${tool} not found")
    endif()
endforeach()

foreach(arch IN LISTS arches)
    set(build "${build_root}/${arch}")
    if(NOT EXISTS "${build}/rmdx" OR NOT EXISTS "${build}/cmake_install.cmake")
        message(FATAL_ERROR "release: no build in ${build}; build the preset ${arch} first")
    endif()
    file(STRINGS "${build}/CMakeCache.txt" unstripped REGEX "^RMDX_STRIP:BOOL=(OFF|FALSE|NO|0)$")
    if(unstripped)
        message(FATAL_ERROR "release: ${build} is configured with RMDX_STRIP=OFF; the release ships stripped binaries")
    endif()
endforeach()
rmdx_source_commit("${source_dir}" commit)

set(stage_root "${build_root}/release")
file(REMOVE_RECURSE "${stage_root}")
# What an earlier release left would otherwise be listed with this one.
file(GLOB stale "${dist}/*/rmdx" "${dist}/rmdx-*" "${dist}/rmdx_*.deb"
    "${dist}/SHA256SUMS" "${dist}/SHA256SUMS.asc" "${dist}/rmdx-release.gpg")
if(stale)
    file(REMOVE ${stale})
endif()
file(REMOVE_RECURSE "${dist}/repository")
file(MAKE_DIRECTORY "${dist}")
set(shipped "")
# What cmake/release_documents.py takes from the tables: the Debian
# release of each code name, and below each architecture's names, the
# binary's licence and each linked library's CPE.
file(STRINGS "${RMDX_LIBRARY_TABLE}" release_rows REGEX "^release ")
set(documents_arguments "")
foreach(row IN LISTS release_rows)
    string(REGEX MATCH "^release +([^ ]+)" row "${row}")
    rmdx_debian_release("${CMAKE_MATCH_1}" debian_release)
    list(APPEND documents_arguments --release "${CMAKE_MATCH_1}=${debian_release}")
endforeach()
foreach(arch IN LISTS arches)
    set(build "${build_root}/${arch}")
    rmdx_release_arch_names("${arch}" deb_arch rpm_arch)
    set(name "rmdx-${version}-${arch}")
    foreach(component runtime cmake-config)
        execute_process(
            COMMAND "${CMAKE_COMMAND}" --install "${build}" --component ${component} --prefix "${stage_root}/${name}"
            RESULT_VARIABLE status OUTPUT_QUIET)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "release: cmake --install ${build} --component ${component} failed")
        endif()
    endforeach()
    # The package configuration names no architecture: a consumer that
    # takes it from one architecture's release takes the same bytes as
    # from any other's.
    set(config "${stage_root}/${name}/share/rmdx/cmake")
    foreach(file rmdxConfig.cmake rmdxConfigVersion.cmake)
        if(NOT EXISTS "${config}/${file}")
            message(FATAL_ERROR "release: the install of ${build} has no share/rmdx/cmake/${file}")
        endif()
        file(SHA256 "${config}/${file}" sum)
        if(DEFINED config_sum_${file} AND NOT sum STREQUAL config_sum_${file})
            message(FATAL_ERROR "release: share/rmdx/cmake/${file} of ${arch} differs from that of ${config_arch}")
        endif()
        set(config_sum_${file} "${sum}")
    endforeach()
    set(config_arch "${arch}")

    # The licences. The third parties' come from the package that holds
    # each library as linked, so they match the bytes in the binary.
    rmdx_read_linked_libraries("${build}/linked-libraries.txt" libraries)
    set(doc "${stage_root}/${name}/share/doc/rmdx")
    file(MAKE_DIRECTORY "${doc}")
    file(COPY_FILE "${source_dir}/LICENSE" "${doc}/LICENSE")
    rmdx_stage_licences("${libraries}" "${doc}")

    set(binary "${name}")
    file(COPY_FILE "${stage_root}/${name}/bin/rmdx" "${dist}/${binary}")
    file(MAKE_DIRECTORY "${dist}/${arch}")
    file(COPY_FILE "${dist}/${binary}" "${dist}/${arch}/rmdx")
    list(APPEND shipped "${binary}")
    message(STATUS "release: ${dist}/${binary}")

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
    list(APPEND shipped "${tarball}")
    message(STATUS "release: ${dist}/${tarball}")

    set(deb "rmdx_${package_version}_${deb_arch}.deb")
    rmdx_release_deb(SOURCE_DIR "${source_dir}" STAGE "${stage_root}/deb-${arch}"
        BINARY "${dist}/${binary}" MAN_PAGE "${stage_root}/${name}/share/man/man1/rmdx.1" CONFIG "${config}"
        VERSION "${package_version}" DEB_ARCH "${deb_arch}" EPOCH "${epoch}" COMMIT "${commit}"
        LIBRARIES ${libraries} MEMBERS "${build}/linked-members.txt" OUTPUT "${dist}/${deb}")
    list(APPEND shipped "${deb}")
    message(STATUS "release: ${dist}/${deb}")

    set(rpm "rmdx-${package_version}.${rpm_arch}.rpm")
    rmdx_release_rpm(SOURCE_DIR "${source_dir}" STAGE "${stage_root}/rpm-${arch}"
        BINARY "${dist}/${binary}" MAN_PAGE "${stage_root}/${name}/share/man/man1/rmdx.1" CONFIG "${config}"
        VERSION "${version}" REVISION "${revision}" RPM_ARCH "${rpm_arch}" EPOCH "${epoch}"
        LIBRARIES ${libraries} OUTPUT "${dist}/${rpm}")
    list(APPEND shipped "${rpm}")
    message(STATUS "release: ${dist}/${rpm}")

    rmdx_architecture("${arch}" row)
    rmdx_binary_licence("${libraries}" whole dep5)
    set(cpes "")
    foreach(line IN LISTS libraries)
        rmdx_linked_field("${line}" 0 library_name)
        rmdx_linked_field("${line}" 2 library_version)
        rmdx_upstream_version("${library_version}" upstream_version)
        rmdx_library_cpe("${library_name}" "${upstream_version}" cpe)
        list(APPEND cpes "cpe.${library_name}=${cpe}")
    endforeach()
    list(APPEND documents_arguments --arch "name=${arch}" "gnu=${row_gnu}" "debian=${row_debian}"
        "licence=${whole}" ${cpes} "binary=${binary}" "tarball=${tarball}" "deb=${deb}" "rpm=${rpm}")
    list(APPEND shipped "${name}.spdx.json" "${name}.cdx.json")
endforeach()

# The bills of materials and, in the build root, the build record
# rmdx-<version>.buildinfo, from one model (cmake/release_documents.py).
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8
        "${python3_program}" "${source_dir}/cmake/release_documents.py" --dist "${dist}"
        --version "${version}" --epoch "${epoch}" --commit "${commit}" --build-root "${build_root}"
        ${documents_arguments}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "release: cmake/release_documents.py could not write the release's documents")
endif()
set(record_name "rmdx-${version}.buildinfo")
if(EXISTS "${dist}/${record_name}")
    list(PREPEND shipped "${record_name}")
    list(APPEND shipped "rmdx-${version}.provenance.json")
endif()

set(sums "")
foreach(file IN LISTS shipped)
    file(SHA256 "${dist}/${file}" sum)
    string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE "${dist}/SHA256SUMS" "${sums}")
message(STATUS "release: ${dist}/SHA256SUMS")

# The repositories: the very .deb and .rpm files listed above.
set(repository_url "$ENV{RMDX_REPOSITORY_URL}")
if(repository_url STREQUAL "")
    set(repository_url "https://rmdx.example.org/repository")
endif()
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${epoch}" LC_ALL=C
        "${sh_program}" "${source_dir}/cmake/release-repositories.sh" "${dist}" "${repository_url}"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "release: cmake/release-repositories.sh could not make ${dist}/repository")
endif()
message(STATUS "release: ${dist}/repository")
