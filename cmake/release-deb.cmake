# The release's .deb of one architecture: the very binary of
# dist/rmdx-<version>-<arch> as /usr/bin/rmdx, the man page, what
# find_package(rmdx) reads in /usr/share/rmdx/cmake, and in
# /usr/share/doc/rmdx the copyright file in Debian's machine-readable
# format with the third parties' licence texts beside it. Packed by
# dpkg-deb as root's files with every mtime at the source date, so two
# builds give the same bytes.
#
# A distribution builds its own package from source with packaging/debian;
# this one is for those who want the binary whose checksum SHA256SUMS lists.

function(rmdx_release_deb)
    cmake_parse_arguments(PARSE_ARGV 0 arg ""
        "SOURCE_DIR;STAGE;BINARY;MAN_PAGE;CONFIG;VERSION;DEB_ARCH;EPOCH;COMMIT;MEMBERS;OUTPUT" "LIBRARIES")
    rmdx_package_texts("${arg_SOURCE_DIR}" maintainer synopsis description)
    rmdx_linked_sources("${arg_LIBRARIES}" built_using provides)
    set(stage "${arg_STAGE}")
    set(doc "${stage}/usr/share/doc/rmdx")
    file(REMOVE_RECURSE "${stage}")
    file(MAKE_DIRECTORY "${stage}/DEBIAN" "${stage}/usr/bin" "${stage}/usr/share/man/man1"
        "${stage}/usr/share/lintian/overrides" "${stage}/usr/share/rmdx/cmake")
    file(COPY_FILE "${arg_BINARY}" "${stage}/usr/bin/rmdx")
    foreach(file rmdxConfig.cmake rmdxConfigVersion.cmake)
        file(COPY_FILE "${arg_CONFIG}/${file}" "${stage}/usr/share/rmdx/cmake/${file}")
    endforeach()
    rmdx_gzip("${arg_MAN_PAGE}" "${stage}/usr/share/man/man1/rmdx.1.gz")
    file(COPY_FILE "${arg_SOURCE_DIR}/packaging/debian/rmdx.lintian-overrides"
        "${stage}/usr/share/lintian/overrides/rmdx")
    rmdx_stage_licences("${arg_LIBRARIES}" "${doc}" DEBIAN)

    rmdx_copyright_file(THIRD_PARTY SOURCE_DIR "${arg_SOURCE_DIR}" LIBRARIES ${arg_LIBRARIES}
        MEMBERS "${arg_MEMBERS}" OUTPUT "${doc}/copyright")

    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${arg_EPOCH}")
    string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    file(WRITE "${stage}/changelog"
        "rmdx (${arg_VERSION}) unstable; urgency=medium\n\n"
        "  * The release ${arg_VERSION}, from the commit\n"
        "    ${arg_COMMIT}.\n\n"
        " -- ${maintainer}  ${date}\n")
    rmdx_gzip("${stage}/changelog" "${doc}/changelog.Debian.gz")
    file(REMOVE "${stage}/changelog")

    # Installed-Size as dpkg-gencontrol counts it: a KiB for each
    # directory, and each file's size in KiB, rounded up.
    file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE "${stage}" "${stage}/*")
    list(FILTER files EXCLUDE REGEX "^DEBIAN(/|$)")
    list(SORT files)
    set(size 0)
    set(md5sums "")
    foreach(file IN LISTS files)
        if(IS_DIRECTORY "${stage}/${file}")
            math(EXPR size "${size} + 1")
        else()
            file(SIZE "${stage}/${file}" bytes)
            math(EXPR size "${size} + (${bytes} + 1023) / 1024")
            file(MD5 "${stage}/${file}" md5)
            string(APPEND md5sums "${md5}  ${file}\n")
        endif()
    endforeach()
    file(WRITE "${stage}/DEBIAN/md5sums" "${md5sums}")
    file(WRITE "${stage}/DEBIAN/control"
        "Package: rmdx\n"
        "Version: ${arg_VERSION}\n"
        "Architecture: ${arg_DEB_ARCH}\n"
        "Maintainer: ${maintainer}\n"
        "Installed-Size: ${size}\n"
        "Built-Using: ${built_using}\n"
        "Multi-Arch: foreign\n"
        "Section: utils\n"
        "Priority: optional\n"
        "Description: ${synopsis}\n"
        "${description}"
        " .\n"
        " ${rmdx_release_note}\n")

    rmdx_normalise_tree("${stage}" "${arg_EPOCH}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${arg_EPOCH}"
            dpkg-deb --root-owner-group -Zxz -z9 --build "${stage}" "${arg_OUTPUT}"
        RESULT_VARIABLE status OUTPUT_QUIET)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "release: dpkg-deb could not build ${arg_OUTPUT}")
    endif()
endfunction()
