# Writes FILE, the libraries linked into the binary besides its own code,
# for the release to ship their licences and name their versions: one line
# per library, tab-separated,
#
#   PACKAGE  VERSION  COPYRIGHT_FILE  LIBRARY_FILE
#
# PACKAGE is the Debian binary package (no architecture), VERSION its
# exact version, COPYRIGHT_FILE the absolute path of its copyright text and
# LIBRARY_FILE the .a that was linked. musl comes from the build cache
# (RMDX_MUSL_PACKAGE, "musl-dev VERSION") unless the machine's own is
# linked; libgcc from the cross compiler's package, as dpkg knows it.

# The installed package that holds PATH: PACKAGE_VAR, VERSION_VAR.
function(rmdx_owning_package path package_var version_var)
    execute_process(COMMAND dpkg-query -S "${path}"
        OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE error RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT owner MATCHES "^([^:,]+)(:[^:,]+)?: ")
        message(FATAL_ERROR "no Debian package holds ${path}, so its licence cannot be shipped: ${error}")
    endif()
    set(package "${CMAKE_MATCH_1}")
    set(qualified "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    execute_process(COMMAND dpkg-query -W -f=\${Version} "${qualified}"
        OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT version)
        message(FATAL_ERROR "dpkg-query knows no version of ${qualified}")
    endif()
    set(${package_var} "${package}" PARENT_SCOPE)
    set(${version_var} "${version}" PARENT_SCOPE)
endfunction()

function(rmdx_write_linked_libraries file)
    set(lines "")
    # musl
    set(libc "${RMDX_MUSL_LIB}/libc.a")
    if(RMDX_MUSL_PACKAGE)
        separate_arguments(taken UNIX_COMMAND "${RMDX_MUSL_PACKAGE}")
        list(GET taken 0 package)
        list(GET taken 1 version)
        set(copyright "${RMDX_MUSL_ROOT}/usr/share/doc/${package}/copyright")
    else()
        rmdx_owning_package("${libc}" package version)
        set(copyright "/usr/share/doc/${package}/copyright")
    endif()
    string(APPEND lines "${package}\t${version}\t${copyright}\t${libc}\n")
    # libgcc
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-libgcc-file-name
        OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(libgcc "${libgcc}" ABSOLUTE)
    rmdx_owning_package("${libgcc}" package version)
    string(APPEND lines "${package}\t${version}\t/usr/share/doc/${package}/copyright\t${libgcc}\n")

    string(REGEX MATCHALL "[^\t\n]+/copyright\t" copyrights "${lines}")
    foreach(copyright IN LISTS copyrights)
        string(STRIP "${copyright}" copyright)
        if(NOT EXISTS "${copyright}")
            message(FATAL_ERROR "no copyright text at ${copyright}")
        endif()
    endforeach()
    file(WRITE "${file}" "${lines}")
endfunction()
