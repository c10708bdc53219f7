# The libraries whose code is in the binary besides its own, the Debian
# package each came from and the licences of what the binary holds of
# it, for the release to account for them: its licence texts, its
# packages' copyright, Built-Using and bundled() fields and its bill of
# materials read nothing else. What no package says is in
# tables/libraries.txt.
#
# The build tree's linked-libraries.txt, one line a library, tab-separated:
#   NAME  PACKAGE  VERSION  ARCHITECTURE  RELEASE  SOURCE  SOURCE_VERSION
#   COPYRIGHT_FILE  LIBRARY_FILE  SPDX  DEP5
# NAME the library's (libraries.txt), PACKAGE the Debian binary package
# without its architecture (musl-dev, libgcc-12-dev-armhf-cross), VERSION
# its exact Debian version, ARCHITECTURE its Architecture field (all for a
# cross compiler's libgcc), RELEASE the Debian release it was taken from
# (debian-12), SOURCE and SOURCE_VERSION the Debian source package it was
# built from, as its control fields say (gcc-12-cross 15), COPYRIGHT_FILE
# the absolute path of the package's copyright text on this machine,
# LIBRARY_FILE the .a as the package ships it (/usr/lib/x86_64-linux-musl/
# libc.a, wherever it was unpacked), SPDX and DEP5 the licence of what the
# binary holds of it, as an SPDX expression and in Debian's copyright
# format.
#
# linked-members.txt beside it says what decided that licence: a line for
# each member of the archive linked, each Files: stanza of the package's
# copyright file that covers it and each holder of that stanza's
# Copyright: field,
#   NAME  MEMBER  SOURCE  LICENCE  HOLDER
# SOURCE the member's source file in the library's layout as the stanza
# matched it (src/string/arm/memcpy.S; src/*/exit.c where the directory,
# which the archive does not say, did not decide; "-" for a library of a
# fixed licence), LICENCE the stanza's short name for its licence.
#
# Both are written after each link, from the link map: a library is listed
# when a member of it gave the binary an allocated section of some size.
# On 32-bit Arm, for one, that is libgcc's division helpers; where no
# member of libgcc is linked, libgcc is not listed, and the release neither
# ships its licence nor names it. musl comes from the build cache
# (RMDX_MUSL_PACKAGE, "musl-dev VERSION", with the unpacked package in
# RMDX_MUSL_ROOT and its control fields beside) unless the machine's own is
# linked; libgcc from the compiler's package, as dpkg knows it. An archive
# in the map that no installed package holds gets a line with the package
# fields empty: the build goes on, and the release refuses to ship it
# without its licence.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/libraries.cmake")

# The Debian release of the building machine.
function(rmdx_machine_release out_var)
    set(release "")
    if(EXISTS /etc/os-release)
        file(STRINGS /etc/os-release id REGEX "^ID=")
        file(STRINGS /etc/os-release number REGEX "^VERSION_ID=")
        file(STRINGS /etc/os-release codename REGEX "^VERSION_CODENAME=")
        string(REGEX REPLACE "^ID=\"?([^\"]*)\"?$" "\\1" id "${id}")
        string(REGEX REPLACE "^VERSION_ID=\"?([^\"]*)\"?$" "\\1" number "${number}")
        string(REGEX REPLACE "^VERSION_CODENAME=" "" codename "${codename}")
        if(id STREQUAL "debian" AND number MATCHES "^[0-9]+$")
            set(release "debian-${number}")
        elseif(id STREQUAL "debian" AND codename)
            # testing and unstable name no number
            rmdx_debian_release("${codename}" release)
        endif()
    endif()
    set(${out_var} "${release}" PARENT_SCOPE)
endfunction()

# The Debian release that PACKAGE at VERSION came from, as the package
# lists of this system's apt name its suite ("bookworm/main"); the
# building system's own release when no list names it (a system whose
# lists were dropped). A compiler of another release, unpacked or pinned
# on this system, is named by its own release, not this system's.
function(rmdx_package_release package version out_var)
    rmdx_machine_release(release)
    find_program(RMDX_APT_CACHE apt-cache)
    if(RMDX_APT_CACHE AND NOT package STREQUAL "")
        execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C "${RMDX_APT_CACHE}" madison "${package}"
            OUTPUT_VARIABLE offered ERROR_QUIET RESULT_VARIABLE status)
        if(status EQUAL 0)
            string(REPLACE "\n" ";" offered "${offered}")
            string(REPLACE "
" ";" offered "${offered}")
            foreach(line IN LISTS offered)
                # "  pkg | version | http://site/debian bookworm/main amd64 Packages"
                string(REGEX MATCH "^ *[^ |]+ +\| +([^ |]+) +\| +[^ ]+ +([^ /]+)/" matched "${line}")
                if(matched AND CMAKE_MATCH_1 STREQUAL version)
                    rmdx_debian_release("${CMAKE_MATCH_2}" release)
                    break()
                endif()
            endforeach()
        endif()
    endif()
    set(${out_var} "${release}" PARENT_SCOPE)
endfunction()

# The fields of the installed package that holds LIBRARY, as a list:
# package, version, copyright file, source, source version, architecture;
# all empty if none does.
function(rmdx_installed_package library out_var)
    find_program(RMDX_DPKG_QUERY dpkg-query)
    set(fields "")
    if(RMDX_DPKG_QUERY)
        execute_process(COMMAND "${RMDX_DPKG_QUERY}" -S "${library}"
            OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_QUIET RESULT_VARIABLE status)
        # "musl-dev:arm64: /usr/lib/aarch64-linux-musl/libc.a"; an
        # architecture-independent package has no ":arch".
        if(status EQUAL 0 AND owner MATCHES "^([^:, ]+)(:[^:, ]+)?: ")
            set(package "${CMAKE_MATCH_1}")
            set(qualified "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
            execute_process(COMMAND "${RMDX_DPKG_QUERY}" -W
                "-f=\${Version}\t\${source:Package}\t\${source:Version}\t\${Architecture}" "${qualified}"
                OUTPUT_VARIABLE known OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE status)
            set(copyright "/usr/share/doc/${package}/copyright")
            if(status EQUAL 0 AND known MATCHES "^([^\t]+)\t([^\t]+)\t([^\t]+)\t([^\t]+)$"
                    AND EXISTS "${copyright}")
                set(fields "${package}" "${CMAKE_MATCH_1}" "${copyright}"
                    "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}" "${CMAKE_MATCH_4}")
            endif()
        endif()
    endif()
    if(NOT fields)
        set(fields "" "" "" "" "" "")
    endif()
    set(${out_var} "${fields}" PARENT_SCOPE)
endfunction()

# The package fields of musl-dev as the build cache holds it (ROOT, with
# its control fields in ROOT/../control), in rmdx_installed_package's
# order.
function(rmdx_cached_package root out_var)
    get_filename_component(entry "${root}" DIRECTORY)
    file(STRINGS "${entry}/control" control)
    set(package "")
    set(version "")
    set(source "")
    set(source_version "")
    set(architecture "")
    foreach(line IN LISTS control)
        if(line MATCHES "^Package: (.+)$")
            set(package "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^Version: (.+)$")
            set(version "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^Architecture: (.+)$")
            set(architecture "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^Source: ([^ ]+)( \\((.+)\\))?$")
            set(source "${CMAKE_MATCH_1}")
            set(source_version "${CMAKE_MATCH_3}")
        endif()
    endforeach()
    if(package STREQUAL "" OR version STREQUAL "" OR architecture STREQUAL "")
        message(FATAL_ERROR "${entry}/control names no package, version or architecture")
    endif()
    # Debian leaves out what equals the binary package's own.
    if(source STREQUAL "")
        set(source "${package}")
    endif()
    if(source_version STREQUAL "")
        set(source_version "${version}")
    endif()
    set(${out_var} "${package}" "${version}" "${root}/usr/share/doc/${package}/copyright"
        "${source}" "${source_version}" "${architecture}" PARENT_SCOPE)
endfunction()

# At configure time: links TARGET with a map and writes, after each link,
# DIR/linked-libraries.txt and DIR/linked-members.txt from it. The
# libraries it may list are musl's libc.a and libgcc.a; their package
# fields are looked up here, once.
function(rmdx_linked_libraries target dir)
    rmdx_machine_release(machine_release)

    set(libc "${RMDX_MUSL_LIB}/libc.a")
    if(RMDX_MUSL_ROOT)
        rmdx_cached_package("${RMDX_MUSL_ROOT}" musl)
        file(RELATIVE_PATH shipped "${RMDX_MUSL_ROOT}" "${libc}")
        set(shipped "/${shipped}")
        # The entry's directory is SUITE-ARCH (cmake/fetch_musl.sh).
        get_filename_component(entry "${RMDX_MUSL_ROOT}" DIRECTORY)
        get_filename_component(entry "${entry}" NAME)
        string(REGEX REPLACE "-[^-]+$" "" suite "${entry}")
        rmdx_debian_release("${suite}" musl_release)
        # The .deb itself, for the release's build record.
        get_filename_component(entry "${RMDX_MUSL_ROOT}" DIRECTORY)
        file(GLOB musl_deb "${entry}/musl-dev_*.deb")
        file(WRITE "${dir}/linked-musl-deb.txt" "${musl_deb}\n")
    else()
        rmdx_installed_package("${libc}" musl)
        set(shipped "${libc}")
        list(GET musl 0 musl_package)
        list(GET musl 1 musl_version)
        rmdx_package_release("${musl_package}" "${musl_version}" musl_release)
        file(REMOVE "${dir}/linked-musl-deb.txt")
    endif()

    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-libgcc-file-name
        OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(libgcc "${libgcc}" ABSOLUTE)
    rmdx_installed_package("${libgcc}" gcc)
    list(GET gcc 0 gcc_package)
    list(GET gcc 1 gcc_version)
    rmdx_package_release("${gcc_package}" "${gcc_version}" gcc_release)

    # One line a candidate: the archive on this machine, then the fields
    # of both files.
    set(candidates "")
    foreach(library IN ITEMS musl gcc)
        if(library STREQUAL "musl")
            set(file "${libc}")
            set(as_shipped "${shipped}")
            set(release "${musl_release}")
        else()
            set(file "${libgcc}")
            set(as_shipped "${libgcc}")
            set(release "${gcc_release}")
        endif()
        get_filename_component(file "${file}" REALPATH)
        list(GET ${library} 0 package)
        list(GET ${library} 1 version)
        list(GET ${library} 2 copyright)
        list(GET ${library} 3 source)
        list(GET ${library} 4 source_version)
        list(GET ${library} 5 architecture)
        if(package STREQUAL "")
            message(WARNING "no installed Debian package holds ${file}: "
                "a build that links it can make no release, which must ship that library's licence")
        endif()
        string(APPEND candidates "${file}\t${package}\t${version}\t${copyright}\t${as_shipped}"
            "\t${source}\t${source_version}\t${architecture}\t${release}\n")
    endforeach()
    file(WRITE "${dir}/linked-candidates.txt" "${candidates}")

    set(readelf "${CMAKE_READELF}")
    if(NOT readelf)
        find_program(RMDX_READELF readelf REQUIRED)
        set(readelf "${RMDX_READELF}")
    endif()
    target_link_options(${target} PRIVATE "LINKER:-Map=${dir}/${target}.map")
    # The lists are written again when what writes them changes.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/libraries.cmake" "${RMDX_LIBRARY_TABLE}")
    # The map's headings are read (by this file, and by the ELF layout
    # check): the linker writes them untranslated.
    set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env LC_ALL=C)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" "-DMAP=${dir}/${target}.map" "-DBINARY=$<TARGET_FILE:${target}>"
            "-DREADELF=${readelf}" "-DDIR=${dir}" "-DARCH=${RMDX_ARCH}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        VERBATIM)
endfunction()

# After the link: the archive members of MAP that put allocated bytes
# into BINARY, each "ARCHIVE\tMEMBER\tHANDWRITTEN" (ON when the member's
# code is in a plain .text section: see the layout rows of
# tables/libraries.txt), in the map's order.
function(rmdx_linked_members map binary readelf out_var)
    execute_process(COMMAND "${readelf}" -S -W "${binary}"
        OUTPUT_VARIABLE headers RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${readelf} cannot read the sections of ${binary}")
    endif()
    # Square brackets would keep the lines from splitting into a list.
    string(REGEX REPLACE "[][]" " " headers "${headers}")
    string(REPLACE "\n" ";" headers "${headers}")
    set(allocated "")
    foreach(line IN LISTS headers)
        # [Nr] Name Type Address Off Size ES Flg Lk Inf Al; Flg may be empty.
        if(line MATCHES "^ +[0-9]+ +([^ ]+) +[^ ]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +([A-Za-z]*) +[0-9]+ +[0-9]+ +[0-9]+$")
            # A second MATCHES in the same condition would reset CMAKE_MATCH_*.
            set(name "${CMAKE_MATCH_1}")
            if(CMAKE_MATCH_2 MATCHES "A")
                list(APPEND allocated "${name}")
            endif()
        endif()
    endforeach()
    if(NOT allocated)
        message(FATAL_ERROR "${readelf} shows no allocated section in ${binary}")
    endif()

    # The memory map: an output section starts in the first column, each
    # input section in it is " NAME ADDRESS SIZE FILE", or its name alone
    # on one line and the rest on the next. What the map lists before it
    # was discarded. ld translates the map's headings into the locale's
    # language, not the linker script's LOAD lines that open the map.
    file(STRINGS "${map}" lines)
    set(in_map OFF)
    set(output "")
    set(input "")
    set(members "")
    set(handwritten "")
    foreach(line IN LISTS lines)
        if(NOT in_map AND line MATCHES "^LOAD ")
            set(in_map ON)
        elseif(NOT in_map)
        elseif(line MATCHES "^([^ ]+)")
            set(output "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^ ([^ ]+)$")
            set(input "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^ ([^ ]*) +0x[0-9a-fA-F]+ +0x([0-9a-fA-F]+) (.+\\.a)\\(([^()]+)\\)$")
            if(NOT CMAKE_MATCH_1 STREQUAL "")
                set(input "${CMAKE_MATCH_1}")
            endif()
            set(size "${CMAKE_MATCH_2}")
            set(archive "${CMAKE_MATCH_3}")
            set(member "${CMAKE_MATCH_4}")
            list(FIND allocated "${output}" index)
            if(NOT index EQUAL -1 AND NOT size MATCHES "^0+$")
                get_filename_component(archive "${archive}" REALPATH)
                list(APPEND members "${archive}\t${member}")
                if(input STREQUAL ".text")
                    list(APPEND handwritten "${archive}\t${member}")
                endif()
            endif()
            set(input "")
        else()
            set(input "")
        endif()
    endforeach()
    if(NOT in_map)
        message(FATAL_ERROR "${map} holds no memory map")
    endif()
    list(REMOVE_DUPLICATES members)
    set(result "")
    foreach(member IN LISTS members)
        list(FIND handwritten "${member}" index)
        if(index EQUAL -1)
            list(APPEND result "${member}\tOFF")
        else()
            list(APPEND result "${member}\tON")
        endif()
    endforeach()
    set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

# A Files: pattern of a copyright file as a regular expression: "*" any
# characters, "/" included, "?" one.
function(rmdx_files_pattern_regex pattern out_var)
    string(REGEX REPLACE "([].+()^$|{}[\\\\])" "\\\\\\1" regex "${pattern}")
    string(REPLACE "*" ".*" regex "${regex}")
    string(REPLACE "?" "." regex "${regex}")
    set(${out_var} "^${regex}$" PARENT_SCOPE)
endfunction()

# The member lines of linked-members.txt for the MEMBERS (names in the
# archive) of LIBRARY on ARCH, matched with the Files: stanzas of the
# package's COPYRIGHT file, and the licence of them all as an SPDX
# expression and in Debian's copyright format, each licence once, in the
# stanzas' order. The directory under src/ is not in the archive: a
# member's source is matched as it would be in every directory a stanza
# names and in one none does, the last stanza that covers it in each
# being the one that counts there, as in the copyright format, and the
# member takes the licences and holders of them all: a notice too many
# rather than one too few (aarch64's hand-written __set_thread_area.s is
# in src/thread, not in the src/string/aarch64 of Arm's stanza, yet is
# counted under it as well).
function(rmdx_member_licences library arch copyright members lines_var spdx_var dep5_var)
    rmdx_copyright_stanzas("${copyright}" stanzas licences)
    rmdx_library_layout("${library}" "${arch}" layout)
    string(ASCII 1 break)
    string(ASCII 3 semicolon)
    set(directories "")
    set(regexes "")
    foreach(stanza IN LISTS stanzas)
        string(REPLACE "\t" ";" fields "${stanza}")
        list(GET fields 0 patterns)
        string(REPLACE " " ";" patterns "${patterns}")
        set(stanza_regexes "")
        foreach(pattern IN LISTS patterns)
            if(pattern MATCHES "^src/([^/*?]+)/")
                list(APPEND directories "${CMAKE_MATCH_1}")
            endif()
            rmdx_files_pattern_regex("${pattern}" regex)
            list(APPEND stanza_regexes "${regex}")
        endforeach()
        list(JOIN stanza_regexes "|" stanza_regex)
        list(APPEND regexes "${stanza_regex}")
    endforeach()
    # "-" first, for a directory to be named only where it decides.
    list(REMOVE_DUPLICATES directories)
    list(PREPEND directories "-")
    list(LENGTH stanzas stanza_count)
    math(EXPR last "${stanza_count} - 1")

    set(lines "")
    set(covering "")
    foreach(entry IN LISTS members)
        string(REPLACE "\t" ";" fields "${entry}")
        list(GET fields 0 member)
        list(GET fields 1 handwritten)
        string(REGEX REPLACE "\\.[^.]*$" "" name "${member}")
        if(handwritten)
            set(sources "src/*/${layout}/${name}.s" "src/*/${layout}/${name}.S")
        else()
            set(sources "src/*/${name}.c")
        endif()
        # In each directory the last stanza covering the source counts;
        # the member takes those of every directory.
        set(hits "")
        set(hit_sources "")
        foreach(source IN LISTS sources)
            foreach(directory IN LISTS directories)
                string(REPLACE "*" "${directory}" path "${source}")
                set(index ${last})
                while(index GREATER_EQUAL 0)
                    list(GET regexes ${index} regex)
                    if(path MATCHES "${regex}")
                        list(FIND hits "${index}" known)
                        if(known EQUAL -1)
                            list(APPEND hits "${index}")
                            if(directory STREQUAL "-")
                                list(APPEND hit_sources "${source}")
                            else()
                                list(APPEND hit_sources "${path}")
                            endif()
                        endif()
                        break()
                    endif()
                    math(EXPR index "${index} - 1")
                endwhile()
            endforeach()
        endforeach()
        list(LENGTH hits hit_count)
        if(hit_count EQUAL 0)
            message(FATAL_ERROR "no Files: stanza of ${copyright} covers ${member} (${sources}) of ${library}")
        endif()
        foreach(index source IN ZIP_LISTS hits hit_sources)
            list(APPEND covering "${index}")
            list(GET stanzas ${index} stanza)
            string(REPLACE "\t" ";" stanza "${stanza}")
            list(GET stanza 1 licence)
            list(GET stanza 2 holders)
            string(REPLACE "${break}" ";" holders "${holders}")
            foreach(holder IN LISTS holders)
                string(REPLACE "${semicolon}" ";" holder "${holder}")
                string(APPEND lines "${library}\t${member}\t${source}\t${licence}\t${holder}\n")
            endforeach()
        endforeach()
    endforeach()

    # The licences in the stanzas' order.
    list(REMOVE_DUPLICATES covering)
    list(SORT covering COMPARE NATURAL)
    set(spdx "")
    set(dep5 "")
    foreach(index IN LISTS covering)
        list(GET stanzas ${index} stanza)
        string(REPLACE "\t" ";" stanza "${stanza}")
        list(GET stanza 1 licence)
        rmdx_licence_spdx("${licence}" "a member of ${library} (${copyright})" identifier)
        list(APPEND spdx "${identifier}")
        list(APPEND dep5 "${licence}")
    endforeach()
    list(REMOVE_DUPLICATES spdx)
    list(REMOVE_DUPLICATES dep5)
    list(JOIN spdx " AND " spdx)
    list(JOIN dep5 " and " dep5)
    set(${lines_var} "${lines}" PARENT_SCOPE)
    set(${spdx_var} "${spdx}" PARENT_SCOPE)
    set(${dep5_var} "${dep5}" PARENT_SCOPE)
endfunction()

function(rmdx_write_linked_libraries map binary readelf dir arch)
    rmdx_linked_members("${map}" "${binary}" "${readelf}" members)
    file(STRINGS "${dir}/linked-candidates.txt" candidates)
    set(archives "")
    foreach(entry IN LISTS members)
        string(REGEX REPLACE "\t.*$" "" archive "${entry}")
        list(APPEND archives "${archive}")
    endforeach()
    list(REMOVE_DUPLICATES archives)
    set(libraries "")
    set(member_lines "")
    foreach(archive IN LISTS archives)
        set(found OFF)
        foreach(candidate IN LISTS candidates)
            string(REPLACE "\t" ";" fields "${candidate}")
            list(GET fields 0 file)
            if(NOT file STREQUAL archive)
                continue()
            endif()
            set(found ON)
            # Its members, without the archive.
            set(own "")
            foreach(entry IN LISTS members)
                string(REPLACE "\t" ";" entry_fields "${entry}")
                list(GET entry_fields 0 entry_archive)
                if(entry_archive STREQUAL archive)
                    list(SUBLIST entry_fields 1 2 entry_fields)
                    list(JOIN entry_fields "\t" entry_fields)
                    list(APPEND own "${entry_fields}")
                endif()
            endforeach()
            get_filename_component(archive_name "${archive}" NAME)
            rmdx_library_of_archive("${archive_name}" name cpe licence_source)
            list(GET fields 1 package)
            list(GET fields 3 copyright)
            if(package STREQUAL "")
                # The release refuses it; the build goes on.
                set(spdx "")
                set(dep5 "")
            elseif(licence_source STREQUAL "members")
                rmdx_member_licences("${name}" "${arch}" "${copyright}" "${own}" lines spdx dep5)
                string(APPEND member_lines "${lines}")
            else()
                rmdx_library_fixed("${name}" spdx spdx)
                rmdx_library_fixed("${name}" dep5 dep5)
                rmdx_library_fixed("${name}" holder holders)
                foreach(entry IN LISTS own)
                    string(REGEX REPLACE "\t.*$" "" member "${entry}")
                    foreach(holder IN LISTS holders)
                        string(APPEND member_lines "${name}\t${member}\t-\t${dep5}\t${holder}\n")
                    endforeach()
                endforeach()
            endif()
            # NAME PACKAGE VERSION ARCHITECTURE RELEASE SOURCE SOURCE_VERSION
            # COPYRIGHT_FILE LIBRARY_FILE SPDX DEP5
            list(GET fields 2 version)
            list(GET fields 4 as_shipped)
            list(GET fields 5 source)
            list(GET fields 6 source_version)
            list(GET fields 7 architecture)
            list(GET fields 8 release)
            string(APPEND libraries "${name}\t${package}\t${version}\t${architecture}\t${release}\t${source}"
                "\t${source_version}\t${copyright}\t${as_shipped}\t${spdx}\t${dep5}\n")
        endforeach()
        if(NOT found)
            message(FATAL_ERROR "${binary} holds code of ${archive}, which is neither musl's libc.a "
                "nor libgcc.a: the release knows nothing of its package or licence")
        endif()
    endforeach()
    file(WRITE "${dir}/linked-libraries.txt" "${libraries}")
    file(WRITE "${dir}/linked-members.txt" "${member_lines}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    # readelf's table is read: it is asked for untranslated.
    set(ENV{LC_ALL} C)
    rmdx_write_linked_libraries("${MAP}" "${BINARY}" "${READELF}" "${DIR}" "${ARCH}")
endif()
