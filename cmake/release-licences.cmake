# What the release knows of the libraries linked into the binary: the
# build tree's linked-libraries.txt (see cmake/linked-libraries.cmake),
# and for each library's Debian package the licence it is under. The
# tarball, the packages and the bill of materials all take it from here.

# The lines of BUILD's linked-libraries.txt, each "PACKAGE\tVERSION\t
# COPYRIGHT_FILE\tLIBRARY_FILE\tSOURCE\tSOURCE_VERSION", checked: a
# library without its package, its source package or its copyright text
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
        if(NOT line MATCHES "^([^\t]*)\t([^\t]*)\t([^\t]*)\t([^\t]+)\t([^\t]*)\t([^\t]*)$")
            message(FATAL_ERROR "release: ${file} has a line that is not PACKAGE, VERSION, "
                "COPYRIGHT_FILE, LIBRARY_FILE, SOURCE and SOURCE_VERSION apart by tabs: '${line}'")
        endif()
        if(CMAKE_MATCH_1 STREQUAL "" OR CMAKE_MATCH_2 STREQUAL "")
            message(FATAL_ERROR "release: no Debian package holds ${CMAKE_MATCH_4}, "
                "so its licence cannot be shipped")
        endif()
        if(CMAKE_MATCH_5 STREQUAL "" OR CMAKE_MATCH_6 STREQUAL "")
            message(FATAL_ERROR "release: ${file} names no source package of ${CMAKE_MATCH_1}, "
                "which the packages must declare as built in")
        endif()
        if(NOT EXISTS "${CMAKE_MATCH_3}")
            message(FATAL_ERROR "release: ${CMAKE_MATCH_1}'s copyright text ${CMAKE_MATCH_3} is missing")
        endif()
    endforeach()
    set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

# Field INDEX (0 package, 1 version, 2 copyright file, 3 library, 4 source
# package, 5 its version) of LINE.
function(rmdx_linked_field line index out_var)
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields ${index} value)
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

# What the packages declare of the code linked into the binary, from the
# lines of linked-libraries.txt: Debian's Built-Using ("musl (= 1.2.3-1),
# gcc-12 (= 12.2.0-14)", the source packages at their exact versions) and
# rpm's Provides ("bundled(musl) = 1.2.3, ...", each library at the
# upstream version of the package it came from: no epoch, no Debian
# revision; the source's version would not do, as Debian's cross
# toolchains number their sources on their own, gcc-12-cross 15 building
# libgcc 12.2.0). Security teams find the static copies of a library
# through these.
function(rmdx_linked_sources libraries built_using_var provides_var)
    set(built_using "")
    set(provides "")
    foreach(line IN LISTS libraries)
        rmdx_linked_field("${line}" 0 package)
        rmdx_linked_field("${line}" 1 version)
        rmdx_linked_field("${line}" 4 source)
        rmdx_linked_field("${line}" 5 source_version)
        rmdx_library_licence("${package}" name spdx dep5 holder texts)
        string(REGEX REPLACE "^[0-9]+:" "" upstream "${version}")
        string(REGEX REPLACE "-[^-]*$" "" upstream "${upstream}")
        list(APPEND built_using "${source} (= ${source_version})")
        list(APPEND provides "bundled(${name}) = ${upstream}")
    endforeach()
    list(REMOVE_DUPLICATES built_using)
    list(REMOVE_DUPLICATES provides)
    list(JOIN built_using ", " built_using)
    list(JOIN provides ", " provides)
    set(${built_using_var} "${built_using}" PARENT_SCOPE)
    set(${provides_var} "${provides}" PARENT_SCOPE)
endfunction()

# The licence of a library by its Debian package: the library's name,
# its SPDX licence expression, the same in Debian's copyright format,
# who holds its copyright, and the licence texts it needs beyond its
# package's copyright file (which carries MIT's text for musl, and the
# GCC Runtime Library Exception's for libgcc, in full; the GPL it points
# to /usr/share/common-licenses for, which base-files installs).
function(rmdx_library_licence package name_var spdx_var dep5_var holder_var texts_var)
    if(package MATCHES "^musl(-dev)?$")
        set(name musl)
        set(spdx "MIT")
        set(dep5 "Expat")
        set(holder "Rich Felker and the other authors of musl")
        set(texts "")
    elseif(package MATCHES "^libgcc-[0-9]+-dev(-[a-z0-9]+-cross)?$")
        set(name libgcc)
        set(spdx "GPL-3.0-or-later WITH GCC-exception-3.1")
        set(dep5 "GPL-3+ with GCC-exception-3.1 exception")
        set(holder "Free Software Foundation, Inc.")
        set(texts /usr/share/common-licenses/GPL-3)
    else()
        message(FATAL_ERROR "release: the licence of ${package}, which is linked into the binary, "
            "is not known (cmake/release-licences.cmake)")
    endif()
    foreach(text IN LISTS texts)
        if(NOT EXISTS "${text}")
            message(FATAL_ERROR "release: ${package}'s licence text ${text} is missing")
        endif()
    endforeach()
    set(${name_var} "${name}" PARENT_SCOPE)
    set(${spdx_var} "${spdx}" PARENT_SCOPE)
    set(${dep5_var} "${dep5}" PARENT_SCOPE)
    set(${holder_var} "${holder}" PARENT_SCOPE)
    set(${texts_var} "${texts}" PARENT_SCOPE)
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
        rmdx_linked_field("${line}" 0 package)
        rmdx_linked_field("${line}" 2 copyright)
        rmdx_library_licence("${package}" name spdx dep5 holder texts)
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
