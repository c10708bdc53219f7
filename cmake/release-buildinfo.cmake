# The release's build record, rmdx-<version>.buildinfo: what a rebuild
# needs to make the same bytes (script/rebuild). Written only inside the
# build root (script/build-root, which leaves /.rmdx-root): a build on the
# machine itself is made of whatever that machine holds, which no record
# could bring back.
#
#   Format: 1
#   Source: rmdx
#   Version: <version>
#   Source-Commit: <commit>
#   Source-Date-Epoch: <seconds>
#   Build-Root: <Debian suite of the root>
#   Build-Root-Packages: <the packages asked for; the rest follow from them>
#   Packages:
#    <release> <package> <version> <architecture> <sha256 of the .deb>
#
# One line under Packages for every package installed in the root, and
# one for each architecture's musl-dev taken from the build cache (its own
# suite, as tables/architectures.txt names it, or the root's).

# Writes the record to OUTPUT, or sets OUT_VAR empty when not in the root.
function(rmdx_release_buildinfo)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT;VERSION;COMMIT;EPOCH;BUILD_ROOT;OUT_VAR" "ARCHES")
    set(marker /.rmdx-root)
    if(NOT EXISTS "${marker}")
        message(STATUS "release: not built in the build root (script/build-root): no build record")
        set(${arg_OUT_VAR} "" PARENT_SCOPE)
        return()
    endif()
    file(STRINGS "${marker}" asked)
    list(POP_FRONT asked suite)
    list(JOIN asked " " asked)

    execute_process(COMMAND dpkg-query -W "-f=\${Package}\t\${Version}\t\${Architecture}\n"
        OUTPUT_VARIABLE installed RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "release: dpkg-query cannot list the root's packages")
    endif()
    string(REPLACE "\n" ";" installed "${installed}")
    list(SORT installed)
    set(lines "")
    foreach(line IN LISTS installed)
        if(NOT line MATCHES "^([^\t]+)\t([^\t]+)\t([^\t]+)$")
            continue()
        endif()
        set(package "${CMAKE_MATCH_1}")
        set(version "${CMAKE_MATCH_2}")
        set(architecture "${CMAKE_MATCH_3}")
        string(REPLACE ":" "%3a" file_version "${version}")
        set(deb "/var/cache/apt/archives/${package}_${file_version}_${architecture}.deb")
        if(NOT EXISTS "${deb}")
            message(FATAL_ERROR "release: the root holds no ${deb}, so the build record cannot name "
                "its sha256; make the root again (remove it from the build cache)")
        endif()
        file(SHA256 "${deb}" sum)
        string(APPEND lines " ${suite} ${package} ${version} ${architecture} ${sum}\n")
    endforeach()

    foreach(arch IN LISTS arg_ARCHES)
        set(listed "${arg_BUILD_ROOT}/${arch}/linked-musl-deb.txt")
        if(NOT EXISTS "${listed}")
            message(FATAL_ERROR "release: ${arch} links no musl-dev of the build cache (${listed}), "
                "so the build record cannot name it")
        endif()
        file(STRINGS "${listed}" deb LIMIT_COUNT 1)
        if(NOT EXISTS "${deb}")
            message(FATAL_ERROR "release: ${arch}'s musl-dev ${deb} is gone from the build cache")
        endif()
        # The entry's directory is SUITE-ARCH (cmake/fetch_musl.sh).
        get_filename_component(entry "${deb}" DIRECTORY)
        get_filename_component(entry "${entry}" NAME)
        string(REGEX REPLACE "-[^-]+$" "" musl_suite "${entry}")
        foreach(field Package Version Architecture)
            execute_process(COMMAND dpkg-deb -f "${deb}" ${field}
                OUTPUT_VARIABLE ${field} OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
        file(SHA256 "${deb}" sum)
        string(APPEND lines " ${musl_suite} ${Package} ${Version} ${Architecture} ${sum}\n")
    endforeach()

    file(WRITE "${arg_OUTPUT}" "Format: 1
Source: rmdx
Version: ${arg_VERSION}
Source-Commit: ${arg_COMMIT}
Source-Date-Epoch: ${arg_EPOCH}
Build-Root: ${suite}
Build-Root-Packages: ${asked}
Packages:
${lines}")
    set(${arg_OUT_VAR} "${arg_OUTPUT}" PARENT_SCOPE)
endfunction()

# The packages of the record that decide the release's bytes for ARCH, as
# "release package version architecture sha256" items: the compiler, its libgcc
# and binutils of that architecture, its musl-dev, and the tools every
# architecture's files pass through (cmake, dpkg-deb, rpmbuild and the
# libmagic it asks, tar, gzip).
function(rmdx_buildinfo_tools record gnu debian_arch out_var)
    file(STRINGS "${record}" lines REGEX "^ [^ ]+ [^ ]+ [^ ]+ [^ ]+ [0-9a-f]+$")
    set(common "^(cmake|dpkg|rpm|librpmbuild[0-9]+|libmagic1|tar|gzip)$")
    if(gnu STREQUAL "-")
        set(own "^(g\\+\\+-[0-9]+|cpp-[0-9]+|binutils-x86-64-linux-gnu|libgcc-[0-9]+-dev)$")
    else()
        string(REPLACE "_" "-" gnu_name "${gnu}")
        string(REPLACE "+" "\\+" gnu_name "${gnu_name}")
        set(own "^(g\\+\\+-[0-9]+-${gnu_name}|cpp-[0-9]+-${gnu_name}|binutils-${gnu_name}|libgcc-[0-9]+-dev-${debian_arch}-cross)$")
    endif()
    set(tools "")
    foreach(line IN LISTS lines)
        string(REGEX MATCH "^ ([^ ]+) ([^ ]+) ([^ ]+) ([^ ]+) ([0-9a-f]+)$" matched "${line}")
        # A MATCHES below would reset CMAKE_MATCH_*.
        set(package "${CMAKE_MATCH_2}")
        set(architecture "${CMAKE_MATCH_4}")
        string(SUBSTRING "${line}" 1 -1 item)
        if(package MATCHES "${common}" OR package MATCHES "${own}")
            list(APPEND tools "${item}")
        elseif(package STREQUAL "musl-dev" AND architecture STREQUAL debian_arch)
            list(APPEND tools "${item}")
        endif()
    endforeach()
    set(${out_var} "${tools}" PARENT_SCOPE)
endfunction()
