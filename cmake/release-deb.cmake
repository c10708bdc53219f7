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

# The Expat (MIT) text of LICENSE, as a copyright file's License paragraph
# holds it: one space in, a blank line as " .".
function(rmdx_dep5_text file out_var)
    file(STRINGS "${file}" lines)
    set(body "")
    set(started OFF)
    foreach(line IN LISTS lines)
        if(line MATCHES "^Permission is hereby granted")
            set(started ON)
        endif()
        if(started)
            if(line STREQUAL "")
                string(APPEND body " .\n")
            else()
                string(APPEND body " ${line}\n")
            endif()
        endif()
    endforeach()
    set(${out_var} "${body}" PARENT_SCOPE)
endfunction()

function(rmdx_release_deb)
    cmake_parse_arguments(PARSE_ARGV 0 arg ""
        "SOURCE_DIR;STAGE;BINARY;MAN_PAGE;CONFIG;VERSION;DEB_ARCH;EPOCH;COMMIT;OUTPUT" "LIBRARIES")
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

    # The copyright file: rmdx's own files, then what the binary holds of
    # each library linked into it, with the licences' texts.
    set(comment "")
    set(paragraphs "")
    set(licences "")
    foreach(line IN LISTS arg_LIBRARIES)
        rmdx_linked_field("${line}" 0 package)
        rmdx_linked_field("${line}" 1 package_version)
        rmdx_library_licence("${package}" name spdx dep5 holder texts)
        string(APPEND comment " ${name} from the Debian package ${package} ${package_version};\n")
        string(APPEND paragraphs "\nFiles: ${name}/*\nCopyright: ${holder}\nLicense: ${dep5}\n"
            "Comment: The parts of ${name} linked into usr/bin/rmdx. The copyright file of\n"
            " ${package} is /usr/share/doc/rmdx/third-party/${package}.copyright.\n")
        if(dep5 MATCHES "^GPL-3\\+ with GCC-exception-3.1 exception$" AND NOT licences MATCHES "GCC-exception")
            string(APPEND licences "\nLicense: ${dep5}\n"
                " This library is free software; you can redistribute it and/or modify it\n"
                " under the terms of the GNU General Public License as published by the\n"
                " Free Software Foundation; either version 3, or (at your option) any later\n"
                " version, with the GCC Runtime Library Exception, version 3.1.\n"
                " .\n"
                " On Debian systems, the complete text of the GNU General Public License\n"
                " version 3 can be found in /usr/share/common-licenses/GPL-3. The text of\n"
                " the exception is in the copyright file of ${package},\n"
                " /usr/share/doc/rmdx/third-party/${package}.copyright.\n")
        endif()
    endforeach()
    rmdx_dep5_text("${arg_SOURCE_DIR}/LICENSE" expat)
    file(WRITE "${doc}/copyright"
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: rmdx\n"
        "Comment: usr/bin/rmdx is linked statically; besides rmdx's own code it holds\n"
        " parts of\n${comment}"
        " as they were installed where the release was built; their copyright\n"
        " files are in /usr/share/doc/rmdx/third-party/.\n"
        "\nFiles: *\nCopyright: 2026 the rmdx authors\nLicense: Expat\n"
        "${paragraphs}"
        "\nLicense: Expat\n${expat}"
        "${licences}")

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
