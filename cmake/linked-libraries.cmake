# The libraries whose code is in the binary besides its own, and the
# Debian package each came from, for the release to account for them: its
# licence texts, its packages' Built-Using and bundled() fields and its
# bill of materials read nothing else.
#
# linked-libraries.txt, one line a library, tab-separated:
#   PACKAGE  VERSION  COPYRIGHT_FILE  LIBRARY_FILE  SOURCE  SOURCE_VERSION
# PACKAGE is the Debian binary package without its architecture (musl-dev,
# libgcc-12-dev, libgcc-12-dev-arm64-cross), VERSION its exact Debian
# version, COPYRIGHT_FILE the absolute path of the package's copyright
# text on this machine, LIBRARY_FILE the .a as the package ships it
# (/usr/lib/x86_64-linux-musl/libc.a, wherever it was unpacked), SOURCE and
# SOURCE_VERSION the Debian source package it was built from, as its
# control fields say (gcc-12-cross 15 for libgcc-12-dev-arm64-cross).
#
# linked-origins.txt, one line for each of those, tab-separated:
#   PACKAGE  ARCHITECTURE  DISTRIBUTION
# the package's Architecture field (all for a cross compiler's libgcc) and
# the Debian release it was taken from (debian-12), which name it in a
# package URL.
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

# The Debian release of a suite's code name, as package URLs name it.
function(rmdx_debian_release suite out_var)
    string(REGEX REPLACE "-(backports|security|updates)$" "" codename "${suite}")
    set(names buster bullseye bookworm trixie forky)
    list(FIND names "${codename}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "the Debian release of the suite '${suite}' is not known (cmake/linked-libraries.cmake)")
    endif()
    math(EXPR number "${index} + 10")
    set(${out_var} "debian-${number}" PARENT_SCOPE)
endfunction()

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
# DIR/linked-libraries.txt and DIR/linked-origins.txt from it. The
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
    else()
        rmdx_installed_package("${libc}" musl)
        set(shipped "${libc}")
        set(musl_release "${machine_release}")
    endif()

    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-libgcc-file-name
        OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(libgcc "${libgcc}" ABSOLUTE)
    rmdx_installed_package("${libgcc}" gcc)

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
            set(release "${machine_release}")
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
    # The map's headings are read (by this file, and by the ELF layout
    # check): the linker writes them untranslated.
    set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER "${CMAKE_COMMAND}" -E env LC_ALL=C)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" "-DMAP=${dir}/${target}.map" "-DBINARY=$<TARGET_FILE:${target}>"
            "-DREADELF=${readelf}" "-DDIR=${dir}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
        VERBATIM)
endfunction()

# After the link: the archives of MAP that put allocated bytes into BINARY.
function(rmdx_contributing_archives map binary readelf out_var)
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
    set(archives "")
    foreach(line IN LISTS lines)
        if(NOT in_map AND line MATCHES "^LOAD ")
            set(in_map ON)
        elseif(NOT in_map)
        elseif(line MATCHES "^([^ ]+)")
            set(output "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^ [^ ]* +0x[0-9a-fA-F]+ +0x([0-9a-fA-F]+) (.+\\.a)\\([^()]+\\)$")
            set(size "${CMAKE_MATCH_1}")
            set(archive "${CMAKE_MATCH_2}")
            list(FIND allocated "${output}" index)
            if(NOT index EQUAL -1 AND NOT size MATCHES "^0+$")
                get_filename_component(archive "${archive}" REALPATH)
                list(APPEND archives "${archive}")
            endif()
        endif()
    endforeach()
    if(NOT in_map)
        message(FATAL_ERROR "${map} holds no memory map")
    endif()
    list(REMOVE_DUPLICATES archives)
    set(${out_var} "${archives}" PARENT_SCOPE)
endfunction()

function(rmdx_write_linked_libraries map binary readelf dir)
    rmdx_contributing_archives("${map}" "${binary}" "${readelf}" archives)
    file(STRINGS "${dir}/linked-candidates.txt" candidates)
    set(libraries "")
    set(origins "")
    foreach(archive IN LISTS archives)
        set(found OFF)
        foreach(candidate IN LISTS candidates)
            string(REPLACE "\t" ";" fields "${candidate}")
            list(GET fields 0 file)
            if(file STREQUAL archive)
                list(SUBLIST fields 1 6 line)
                list(JOIN line "\t" line)
                list(GET fields 1 package)
                list(GET fields 7 architecture)
                list(GET fields 8 release)
                string(APPEND libraries "${line}\n")
                string(APPEND origins "${package}\t${architecture}\t${release}\n")
                set(found ON)
            endif()
        endforeach()
        if(NOT found)
            message(FATAL_ERROR "${binary} holds code of ${archive}, which is neither musl's libc.a "
                "nor libgcc.a: the release knows nothing of its package or licence")
        endif()
    endforeach()
    file(WRITE "${dir}/linked-libraries.txt" "${libraries}")
    file(WRITE "${dir}/linked-origins.txt" "${origins}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    # readelf's table is read: it is asked for untranslated.
    set(ENV{LC_ALL} C)
    rmdx_write_linked_libraries("${MAP}" "${BINARY}" "${READELF}" "${DIR}")
endif()
