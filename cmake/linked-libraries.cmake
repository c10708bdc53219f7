# The libraries linked into the binary besides its own code, and the
# Debian package each came from, for the release to account for them: its
# licence texts and its bill of materials read nothing else.
#
# One line a library, tab-separated:
#   PACKAGE  VERSION  COPYRIGHT_FILE  LIBRARY_FILE
# PACKAGE is the Debian binary package without its architecture (musl-dev,
# libgcc-12-dev, libgcc-12-dev-arm64-cross), VERSION its exact Debian
# version, COPYRIGHT_FILE the absolute path of the package's copyright
# text, LIBRARY_FILE the .a that was linked. musl comes from the build
# cache (RMDX_MUSL_PACKAGE, "musl-dev VERSION", with the unpacked package
# in RMDX_MUSL_ROOT) unless the machine's own is linked; libgcc from the
# compiler's package, as dpkg knows it. A library no installed package
# holds gets a line with the first three fields empty: the build goes on,
# and the release refuses to ship it without its licence.

# The installed package that holds LIBRARY: "PACKAGE\tVERSION\tCOPYRIGHT",
# or three empty fields.
function(rmdx_installed_package library out_var)
    find_program(RMDX_DPKG_QUERY dpkg-query)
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
    set(${out_var} "${package}\t${version}\t${copyright}" PARENT_SCOPE)
endfunction()

function(rmdx_write_linked_libraries out_file)
    set(libc "${RMDX_MUSL_LIB}/libc.a")
    if(RMDX_MUSL_PACKAGE)
        string(REPLACE " " ";" taken "${RMDX_MUSL_PACKAGE}")
        list(GET taken 0 package)
        list(GET taken 1 version)
        set(musl "${package}\t${version}\t${RMDX_MUSL_ROOT}/usr/share/doc/${package}/copyright")
    else()
        rmdx_installed_package("${libc}" musl)
    endif()

    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-libgcc-file-name
        OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(libgcc "${libgcc}" ABSOLUTE)
    rmdx_installed_package("${libgcc}" gcc)

    file(WRITE "${out_file}" "${musl}\t${libc}\n${gcc}\t${libgcc}\n")
endfunction()
