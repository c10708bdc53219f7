# The licence of what the binary holds of a library, from its members and
# the Files: stanzas of a copyright file (rmdx_member_licences of
# cmake/linked-libraries.cmake), on a small copyright file of musl's
# layout: a hand-written member takes the stanza of its architecture's
# directory and a C member the catch-all, whatever directory under src/
# the stanza names, or the stanza of the architecture's own directory
# that names src/*/ARCH/* beside arch/ARCH/*; a licence without an SPDX
# name and a copyright file in no machine-readable format stop it,
# saying so.
#
#   cmake -DSOURCE_DIR=DIR -DWORK=DIR -P check_member_licences.cmake
cmake_minimum_required(VERSION 3.25)

if(DEFINED CASE)
    # One derivation, in a process of its own, as the link's step runs it:
    # MEMBERS is "NAME:HANDWRITTEN,...".
    include("${SOURCE_DIR}/cmake/linked-libraries.cmake")
    string(REPLACE "," ";" members "${MEMBERS}")
    string(REPLACE ":" "\t" members "${members}")
    rmdx_member_licences(musl "${ARCH}" "${COPYRIGHT}" "${members}" lines spdx dep5)
    file(WRITE "${OUTPUT}" "${spdx}\n${dep5}\n${lines}")
    return()
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/copyright" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: musl

Files: *
Copyright: 2005-2020 Rich Felker
           2005-2020 Many other contributors
License: MIT

Files: src/math/j*.c
Copyright: 1993 Sun Microsystems, Inc.
License: permissive
 Permission to use, copy, modify, and distribute this software is freely
 granted, provided that this notice is preserved.

Files: src/stdlib/qsort.c
Copyright: 2011 Valentin Ochs; and others
License: MIT

Files: src/string/arm/memcpy.S
Copyright: 2008 The Android Open Source Project
License: BSD-2-clause

Files: arch/mips64/*
       src/*/mips64/*
Copyright: 2016 Imagination Technologies
License: MIT

License: MIT
 The MIT text.

License: BSD-2-clause
 The BSD text; with a semicolon.
")
file(WRITE "${WORK}/free-text" "This is the Debian prepackaged version of a library.\n")

# name | architecture | members | copyright file | the SPDX expression,
# or "refused: " and what the message must say | a line of
# linked-members.txt it must write after the library's name, with
# <semicolon> for a semicolon, which would split the list
set(cases
    "arm_hand_written|armhf|memcpy.lo:ON,exit.lo:OFF|copyright|MIT AND BSD-2-Clause|memcpy.lo\tsrc/string/arm/memcpy.S\tBSD-2-clause\t2008 The Android Open Source Project"
    "arm_only_c|armhf|exit.lo:OFF,memcpy.lo:OFF|copyright|MIT|memcpy.lo\tsrc/*/memcpy.c\tMIT\t2005-2020 Many other contributors"
    "other_architecture|x86_64|memcpy.lo:ON|copyright|MIT|memcpy.lo\tsrc/*/x86_64/memcpy.s\tMIT\t2005-2020 Rich Felker"
    "directory_of_the_architecture|mips64el|restore.lo:ON,exit.lo:OFF|copyright|MIT|restore.lo\tsrc/*/mips64/restore.s\tMIT\t2016 Imagination Technologies"
    "c_member_beside_it|mips64el|restore.lo:ON,exit.lo:OFF|copyright|MIT|exit.lo\tsrc/*/exit.c\tMIT\t2005-2020 Rich Felker"
    "holder_with_semicolon|armhf|qsort.lo:OFF|copyright|MIT|qsort.lo\tsrc/stdlib/qsort.c\tMIT\t2011 Valentin Ochs<semicolon> and others"
    "no_spdx_name|armhf|j0.lo:OFF|copyright|refused: under the licence 'permissive', which no spdx row|-"
    "not_machine_readable|armhf|exit.lo:OFF|free-text|refused: is not in Debian's machine-readable copyright format|-")

set(failures 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 name)
    list(GET fields 1 arch)
    list(GET fields 2 members)
    list(GET fields 3 copyright)
    list(GET fields 4 expected)
    list(GET fields 5 line)
    string(REPLACE "<semicolon>" ";" line "${line}")
    set(output "${WORK}/${name}.out")
    execute_process(COMMAND "${CMAKE_COMMAND}" -DCASE=${name} "-DSOURCE_DIR=${SOURCE_DIR}" "-DARCH=${arch}"
            "-DMEMBERS=${members}" "-DCOPYRIGHT=${WORK}/${copyright}" "-DOUTPUT=${output}"
            -P "${CMAKE_CURRENT_LIST_FILE}"
        RESULT_VARIABLE status OUTPUT_VARIABLE log ERROR_VARIABLE log)
    string(REGEX REPLACE "[ \n]+" " " flat "${log}")
    if(expected MATCHES "^refused: (.*)$")
        string(FIND "${flat}" "${CMAKE_MATCH_1}" where)
        if(status EQUAL 0 OR where EQUAL -1)
            message("FAILED: ${name}: not refused with '${CMAKE_MATCH_1}' (status ${status}): ${log}")
            math(EXPR failures "${failures} + 1")
        endif()
        continue()
    endif()
    if(NOT status EQUAL 0 OR NOT EXISTS "${output}")
        message("FAILED: ${name}: the derivation failed (status ${status}): ${log}")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()
    file(READ "${output}" text)
    string(REGEX REPLACE "\n.*" "" spdx "${text}")
    string(FIND "${text}" "\nmusl\t${line}\n" where)
    if(NOT spdx STREQUAL expected OR where EQUAL -1)
        message("FAILED: ${name}: gave '${spdx}' (wanted '${expected}') and the members:\n${text}"
            "wanted the line '${line}'")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
if(NOT failures EQUAL 0)
    message(FATAL_ERROR "${failures} case(s) failed")
endif()
message("ok: the members' licences follow the stanzas that cover their sources, and an unknown licence or format stops the derivation")
