# The libraries linked into the binary besides its own code, and the
# Debian package each came from, for the release to account for them: its
# licence texts and its bill of materials read nothing else.
#
# One line a library, tab-separated:
#   PACKAGE  VERSION  COPYRIGHT_FILE  LIBRARY_FILE
# PACKAGE is the Debian binary package without its architecture (musl-dev,
# libgcc-12-dev, libgcc-12-dev-arm64-cross), VERSION its exact Debian
# version, COPYRIGHT_FILE the package's copyright text. A library no
# installed package holds gets a line with the first three fields empty:
# the build goes on, and the release refuses to ship it without its
# licence.
function(rmdx_write_linked_libraries out_file)
    find_program(RMDX_DPKG_QUERY dpkg-query)
    set(lines "")
    foreach(library IN LISTS ARGN)
        set(package "")
        set(version "")
        set(copyright "")
        if(RMDX_DPKG_QUERY)
            execute_process(COMMAND "${RMDX_DPKG_QUERY}" -S "${library}"
                OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET RESULT_VARIABLE status)
            # "musl-dev:arm64: /usr/lib/aarch64-linux-musl/libc.a"; an
            # architecture-independent package has no ":arch".
            if(status EQUAL 0 AND owner MATCHES "^([^:, ]+)(:[^:, ]+)?: ")
                set(package "${CMAKE_MATCH_1}")
                set(qualified "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
                execute_process(COMMAND "${RMDX_DPKG_QUERY}" -W -f=\${Version} "${qualified}"
                    OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET RESULT_VARIABLE status)
                set(copyright "/usr/share/doc/${package}/copyright")
                if(NOT status EQUAL 0 OR version STREQUAL "" OR NOT EXISTS "${copyright}")
                    set(package "")
                    set(version "")
                    set(copyright "")
                endif()
            endif()
        endif()
        if(package STREQUAL "")
            message(WARNING "no installed Debian package holds ${library}: "
                "this build can make no release, which must ship that library's licence")
        endif()
        string(APPEND lines "${package}\t${version}\t${copyright}\t${library}\n")
    endforeach()
    file(WRITE "${out_file}" "${lines}")
endfunction()
