# What the release knows of the libraries linked into the binary: the
# build tree's linked-libraries.txt and linked-members.txt (see
# cmake/linked-libraries.cmake), with tables/libraries.txt for what no
# package says. The tarball, the packages and the bill of materials all
# take it from here.
include("${CMAKE_CURRENT_LIST_DIR}/libraries.cmake")

# The lines of BUILD's linked-libraries.txt, checked: a library without
# its package, its source package, its copyright text or its licence
# cannot be shipped.
function(rmdx_read_linked_libraries file out_var)
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "release: no ${file}; configure the build again")
    endif()
    file(STRINGS "${file}" lines)
    if(NOT lines)
        message(FATAL_ERROR "release: ${file} lists no library")
    endif()
    foreach(line IN LISTS lines)
        string(REPLACE "\t" ";" fields "${line}")
        list(LENGTH fields count)
        if(NOT count EQUAL 11)
            message(FATAL_ERROR "release: ${file} has a line that is not NAME, PACKAGE, VERSION, ARCHITECTURE, "
                "RELEASE, SOURCE, SOURCE_VERSION, COPYRIGHT_FILE, LIBRARY_FILE, SPDX and DEP5 apart by tabs: '${line}'")
        endif()
        list(GET fields 0 name)
        list(GET fields 1 package)
        list(GET fields 2 version)
        list(GET fields 5 source)
        list(GET fields 6 source_version)
        list(GET fields 7 copyright)
        list(GET fields 8 library)
        list(GET fields 9 spdx)
        if(package STREQUAL "" OR version STREQUAL "")
            message(FATAL_ERROR "release: no Debian package holds ${library}, so its licence cannot be shipped")
        endif()
        if(source STREQUAL "" OR source_version STREQUAL "")
            message(FATAL_ERROR "release: ${file} names no source package of ${package}, "
                "which the packages must declare as built in")
        endif()
        if(NOT EXISTS "${copyright}")
            message(FATAL_ERROR "release: ${package}'s copyright text ${copyright} is missing")
        endif()
        if(spdx STREQUAL "")
            message(FATAL_ERROR "release: ${file} gives no licence of ${name}")
        endif()
    endforeach()
    set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

# Field INDEX of LINE: 0 name, 1 package, 2 version, 3 architecture,
# 4 release, 5 source package, 6 its version, 7 copyright file, 8 library
# as shipped, 9 SPDX licence, 10 the same in Debian's copyright format.
function(rmdx_linked_field line index out_var)
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields ${index} value)
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

# What the packages declare of the code linked into the binary, from the
# lines of linked-libraries.txt: Debian's Built-Using ("musl (= 1.2.3-1),
# gcc-12-cross (= 15)", the source packages at their exact versions) and
# rpm's Provides ("bundled(musl) = 1.2.3-1+deb12u1, ...", each library at
# the whole Debian version of the package it came from). The source's
# version would not do, as Debian's cross toolchains number their sources
# on their own, gcc-12-cross 15 building libgcc 12.2.0. The upstream
# version alone would not either: a fix Debian makes in a revision
# (1.2.3-1 to 1.2.3-1+deb12u1) would leave the fixed build and the
# vulnerable one providing the same. rpm reads the Debian version as its
# own [epoch:]version-release, so the fix compares higher, and a
# requirement of the upstream version alone (bundled(musl) = 1.2.3) is
# still met. Security teams find the static copies of a library through
# these.
function(rmdx_linked_sources libraries built_using_var provides_var)
    set(built_using "")
    set(provides "")
    foreach(line IN LISTS libraries)
        rmdx_linked_field("${line}" 0 name)
        rmdx_linked_field("${line}" 2 version)
        rmdx_linked_field("${line}" 5 source)
        rmdx_linked_field("${line}" 6 source_version)
        list(APPEND built_using "${source} (= ${source_version})")
        list(APPEND provides "bundled(${name}) = ${version}")
    endforeach()
    list(REMOVE_DUPLICATES built_using)
    list(REMOVE_DUPLICATES provides)
    list(JOIN built_using ", " built_using)
    list(JOIN provides ", " provides)
    set(${built_using_var} "${built_using}" PARENT_SCOPE)
    set(${provides_var} "${provides}" PARENT_SCOPE)
endfunction()

# The licence of all the code in the binary, rmdx's own (MIT, Expat in
# Debian's copyright format) and each linked library's as
# linked-libraries.txt gives it, each licence once: as an SPDX expression
# and in Debian's copyright format.
function(rmdx_binary_licence libraries spdx_var dep5_var)
    set(spdx MIT)
    set(dep5 Expat)
    foreach(line IN LISTS libraries)
        rmdx_linked_field("${line}" 9 library_spdx)
        rmdx_linked_field("${line}" 10 library_dep5)
        string(REPLACE " AND " ";" library_spdx "${library_spdx}")
        string(REPLACE " and " ";" library_dep5 "${library_dep5}")
        list(APPEND spdx ${library_spdx})
        list(APPEND dep5 ${library_dep5})
    endforeach()
    list(REMOVE_DUPLICATES spdx)
    list(REMOVE_DUPLICATES dep5)
    list(JOIN spdx " AND " spdx)
    list(JOIN dep5 " and " dep5)
    set(${spdx_var} "${spdx}" PARENT_SCOPE)
    set(${dep5_var} "${dep5}" PARENT_SCOPE)
endfunction()

# Who holds the copyright of what the binary holds of library NAME, from
# MEMBERS (linked-members.txt), each once, in the file's order.
function(rmdx_library_holders members name out_var)
    file(STRINGS "${members}" lines REGEX "^${name}\t")
    set(holders "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[^\t]*\t[^\t]*\t[^\t]*\t[^\t]*\t" "" holder "${line}")
        list(APPEND holders "${holder}")
    endforeach()
    list(REMOVE_DUPLICATES holders)
    if(NOT holders)
        message(FATAL_ERROR "release: ${members} names no holder of the copyright of ${name}")
    endif()
    set(${out_var} "${holders}" PARENT_SCOPE)
endfunction()

# The licence texts library NAME needs beyond its package's copyright file
# (which carries musl's licences in full, and the GCC Runtime Library
# Exception for libgcc; the GPL it points to /usr/share/common-licenses
# for, which base-files installs).
function(rmdx_library_texts name out_var)
    rmdx_library_fixed("${name}" text texts)
    foreach(text IN LISTS texts)
        if(NOT EXISTS "${text}")
            message(FATAL_ERROR "release: ${name}'s licence text ${text} is missing")
        endif()
    endforeach()
    set(${out_var} "${texts}" PARENT_SCOPE)
endfunction()

# Writes into DIR/third-party/ each linked package's copyright file (as
# PACKAGE.copyright) and the further licence texts it needs, as installed
# on the building machine, so that they match the bytes in the binary.
# With DEBIAN, the texts in /usr/share/common-licenses are left out: every
# system a .deb installs on has them (base-files is essential), and Debian
# asks packages to point to them rather than carry copies.
function(rmdx_stage_licences libraries dir)
    cmake_parse_arguments(PARSE_ARGV 2 arg "DEBIAN" "" "")
    file(MAKE_DIRECTORY "${dir}/third-party")
    foreach(line IN LISTS libraries)
        rmdx_linked_field("${line}" 0 name)
        rmdx_linked_field("${line}" 1 package)
        rmdx_linked_field("${line}" 7 copyright)
        rmdx_library_texts("${name}" texts)
        # Read and written, not copied: the doc directory is often a link.
        file(READ "${copyright}" text)
        file(WRITE "${dir}/third-party/${package}.copyright" "${text}")
        foreach(extra IN LISTS texts)
            if(arg_DEBIAN AND extra MATCHES "^/usr/share/common-licenses/")
                continue()
            endif()
            get_filename_component(extra_name "${extra}" NAME)
            file(READ "${extra}" text)
            file(WRITE "${dir}/third-party/${extra_name}" "${text}")
        endforeach()
    endforeach()
endfunction()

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

# The copyright file, in Debian's machine-readable format, of a package
# whose usr/bin/rmdx is the binary of LIBRARIES (linked-libraries.txt's
# lines) and MEMBERS (its linked-members.txt), written to OUTPUT: rmdx's
# own files, then usr/bin/rmdx with every holder and licence of what it
# holds, and the texts of those licences, the libraries' own as their
# copyright files have them. With THIRD_PARTY, the package carries those
# copyright files in /usr/share/doc/rmdx/third-party/ as well
# (rmdx_stage_licences), and the file says so.
function(rmdx_copyright_file)
    cmake_parse_arguments(PARSE_ARGV 0 arg "THIRD_PARTY" "SOURCE_DIR;MEMBERS;OUTPUT" "LIBRARIES")
    rmdx_binary_licence("${arg_LIBRARIES}" spdx dep5)
    set(own "2026 the rmdx authors")
    set(holders "${own}")
    set(comment "")
    set(licences "")
    foreach(line IN LISTS arg_LIBRARIES)
        rmdx_linked_field("${line}" 0 name)
        rmdx_linked_field("${line}" 1 package)
        rmdx_linked_field("${line}" 2 version)
        rmdx_linked_field("${line}" 7 copyright)
        rmdx_linked_field("${line}" 10 library_dep5)
        rmdx_library_holders("${arg_MEMBERS}" "${name}" library_holders)
        list(APPEND holders ${library_holders})
        string(APPEND comment "\n ${name}, from the Debian package ${package} ${version}:")
        # Each licence with the members under it, by their sources where
        # few are.
        file(STRINGS "${arg_MEMBERS}" member_lines REGEX "^${name}\t")
        string(REPLACE " and " ";" library_dep5 "${library_dep5}")
        set(parts "")
        foreach(licence IN LISTS library_dep5)
            set(sources "")
            set(names "")
            foreach(member_line IN LISTS member_lines)
                string(REPLACE "\t" ";" fields "${member_line}")
                list(GET fields 1 member)
                list(GET fields 2 source)
                list(GET fields 3 member_licence)
                if(member_licence STREQUAL licence)
                    list(APPEND names "${member}")
                    if(source STREQUAL "-")
                        list(APPEND sources "${member}")
                    else()
                        list(APPEND sources "${member} (${source})")
                    endif()
                endif()
            endforeach()
            list(REMOVE_DUPLICATES names)
            list(REMOVE_DUPLICATES sources)
            list(LENGTH names count)
            if(count GREATER 3)
                string(APPEND parts "\n  ${count} members under ${licence}")
            else()
                list(JOIN sources ", " sources)
                string(APPEND parts "\n  ${sources} under ${licence}")
            endif()
        endforeach()
        string(APPEND comment "${parts}")
        set(texts "")
        set(texts_read OFF)
        foreach(licence IN LISTS library_dep5)
            string(FIND "${licences}" "\nLicense: ${licence}\n" known)
            if(NOT known EQUAL -1)
                continue()
            endif()
            if(licence MATCHES "^GPL-3\\+ with GCC-exception-3.1 exception$")
                string(APPEND licences "\nLicense: ${licence}\n"
                    " This library is free software; you can redistribute it and/or modify it\n"
                    " under the terms of the GNU General Public License as published by the\n"
                    " Free Software Foundation; either version 3, or (at your option) any later\n"
                    " version, with the GCC Runtime Library Exception, version 3.1.\n"
                    " .\n"
                    " On Debian systems, the complete text of the GNU General Public License\n"
                    " version 3 can be found in /usr/share/common-licenses/GPL-3. The text of\n"
                    " the exception is in the copyright file of ${package}.\n")
                continue()
            endif()
            # Its text as the library's own copyright file has it.
            if(NOT texts_read)
                rmdx_copyright_stanzas("${copyright}" stanzas texts)
                set(texts_read ON)
            endif()
            set(found OFF)
            string(ASCII 1 break)
            foreach(text IN LISTS texts)
                string(REPLACE "\t" ";" text_fields "${text}")
                list(GET text_fields 0 text_name)
                if(text_name STREQUAL licence)
                    list(GET text_fields 1 body)
                    string(REPLACE "${break}" "\n" body "${body}")
                    string(ASCII 3 semicolon)
                    string(REPLACE "${semicolon}" ";" body "${body}")
                    string(APPEND licences "\nLicense: ${licence}\n${body}")
                    set(found ON)
                    break()
                endif()
            endforeach()
            if(NOT found)
                message(FATAL_ERROR "release: ${copyright} has no text of the licence ${licence}")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES holders)
    list(JOIN holders "\n " holders)
    rmdx_dep5_text("${arg_SOURCE_DIR}/LICENSE" expat)
    set(where "")
    if(arg_THIRD_PARTY)
        set(where "\n The copyright files of those packages are in /usr/share/doc/rmdx/third-party/.")
    endif()
    file(WRITE "${arg_OUTPUT}"
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: rmdx\n"
        "Comment: usr/bin/rmdx is linked statically: besides rmdx's own code it holds\n"
        " parts of these libraries, as the link map names them, under the licences\n"
        " the Files: stanzas of their packages' copyright files give:${comment}${where}\n"
        "\nFiles: *\nCopyright: ${own}\nLicense: Expat\n"
        "\nFiles: usr/bin/rmdx\nCopyright: ${holders}\nLicense: ${dep5}\n"
        "\nLicense: Expat\n${expat}"
        "${licences}")
endfunction()
