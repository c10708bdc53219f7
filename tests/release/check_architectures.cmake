# What names the architectures elsewhere, against tables/architectures.txt:
# each architecture of the table has its toolchain file (naming that row),
# its configure, build and test presets and its build- and test-
# workflows, and no toolchain file or architecture preset names one the
# table lacks; the sample Debian package's Architecture is the table's
# Debian names, in its order; and every qemu program the table names is
# installed from a package of lib/packages.sh's test list (or one such
# a package depends on), as dpkg knows it.
#
#   cmake -DSOURCE_DIR=... -P check_architectures.cmake

cmake_minimum_required(VERSION 3.25)

include("${SOURCE_DIR}/cmake/architectures.cmake")
rmdx_architectures(arches)
file(READ "${SOURCE_DIR}/CMakePresets.json" presets)
set(faults "")

# The names of the presets of one kind.
function(preset_names kind out_var)
    string(JSON count LENGTH "${presets}" "${kind}")
    set(names "")
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        string(JSON name GET "${presets}" "${kind}" ${index} name)
        list(APPEND names "${name}")
    endforeach()
    set(${out_var} "${names}" PARENT_SCOPE)
endfunction()
preset_names(configurePresets configure_names)
preset_names(buildPresets build_names)
preset_names(testPresets test_names)
preset_names(workflowPresets workflow_names)

foreach(arch IN LISTS arches)
    set(toolchain "${SOURCE_DIR}/cmake/${arch}-linux-musl.cmake")
    if(NOT EXISTS "${toolchain}")
        string(APPEND faults "${arch}: no cmake/${arch}-linux-musl.cmake\n")
    else()
        file(STRINGS "${toolchain}" row_line REGEX "^set\\(RMDX_ARCH ${arch}\\)$")
        if(NOT row_line)
            string(APPEND faults "${arch}: cmake/${arch}-linux-musl.cmake does not set RMDX_ARCH to ${arch}\n")
        endif()
    endif()
    list(FIND configure_names "${arch}" index)
    if(index LESS 0)
        string(APPEND faults "${arch}: no configure preset ${arch}\n")
    else()
        string(JSON file GET "${presets}" configurePresets ${index} toolchainFile)
        string(JSON dir GET "${presets}" configurePresets ${index} binaryDir)
        if(NOT file STREQUAL "\${sourceDir}/cmake/${arch}-linux-musl.cmake" OR NOT dir STREQUAL "\${sourceDir}/build/${arch}")
            string(APPEND faults "${arch}: the configure preset names ${file} and ${dir}\n")
        endif()
    endif()
    foreach(pair "build_names;${arch}" "test_names;${arch}" "workflow_names;build-${arch}" "workflow_names;test-${arch}")
        list(GET pair 0 list_name)
        list(GET pair 1 wanted)
        if(NOT wanted IN_LIST ${list_name})
            string(APPEND faults "${arch}: no preset ${wanted} (${list_name})\n")
        endif()
    endforeach()
endforeach()

file(GLOB toolchains RELATIVE "${SOURCE_DIR}/cmake" "${SOURCE_DIR}/cmake/*-linux-musl.cmake")
foreach(toolchain IN LISTS toolchains)
    string(REGEX REPLACE "-linux-musl\\.cmake$" "" arch "${toolchain}")
    if(NOT arch IN_LIST arches)
        string(APPEND faults "cmake/${toolchain}: ${arch} is not in tables/architectures.txt\n")
    endif()
endforeach()
foreach(workflow IN LISTS workflow_names)
    if(workflow MATCHES "^build-(.*)$" AND NOT CMAKE_MATCH_1 IN_LIST arches)
        string(APPEND faults "workflow ${workflow}: ${CMAKE_MATCH_1} is not in tables/architectures.txt\n")
    endif()
endforeach()

set(debian_names "")
foreach(arch IN LISTS arches)
    rmdx_architecture("${arch}" row)
    list(APPEND debian_names "${row_debian}")
endforeach()
list(JOIN debian_names " " debian_names)
file(STRINGS "${SOURCE_DIR}/packaging/debian/control" control_arches REGEX "^Architecture: ")
if(NOT control_arches STREQUAL "Architecture: ${debian_names}")
    string(APPEND faults "packaging/debian/control says '${control_arches}', not 'Architecture: ${debian_names}'\n")
endif()

execute_process(COMMAND sh -c ". lib/packages.sh && echo \"\$test_packages\""
    WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE test_packages OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR test_packages STREQUAL "")
    string(APPEND faults "lib/packages.sh gives no test list\n")
endif()
separate_arguments(test_packages UNIX_COMMAND "${test_packages}")
execute_process(COMMAND dpkg-query -W "-f=\${Depends}, \${Pre-Depends}, " ${test_packages}
    OUTPUT_VARIABLE depended ERROR_QUIET)
set(programs "")
foreach(arch IN LISTS arches)
    rmdx_architecture("${arch}" row)
    list(APPEND programs "${row_system}" "${row_user}")
endforeach()
list(REMOVE_ITEM programs "-")
list(REMOVE_DUPLICATES programs)
foreach(program IN LISTS programs)
    find_program(path_${program} "${program}" NO_CACHE)
    if(NOT path_${program})
        string(APPEND faults "${program} (tables/architectures.txt) is not installed: lib/packages.sh's test list lacks its package\n")
        continue()
    endif()
    execute_process(COMMAND dpkg-query -S "${path_${program}}" OUTPUT_VARIABLE owner ERROR_QUIET)
    string(REGEX REPLACE "^([^:, ]+).*" "\\1" owner "${owner}")
    if(NOT owner IN_LIST test_packages AND NOT depended MATCHES "(^|[ ,|])${owner}([ ,:(]|$)")
        string(APPEND faults "${program} (tables/architectures.txt) comes from the package '${owner}', "
            "which lib/packages.sh's test list does not name\n")
    endif()
endforeach()

if(faults)
    message(FATAL_ERROR "what names the architectures differs from tables/architectures.txt:\n${faults}")
endif()
list(LENGTH arches count)
list(LENGTH programs program_count)
message(STATUS "${count} architectures, each with its toolchain file and presets, the sample package's "
    "Architecture, and ${program_count} qemu programs from the packages of the test list")
