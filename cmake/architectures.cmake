# Reads tables/architectures.txt, the table of the architectures.
#
#   rmdx_architectures(OUT)          OUT: every architecture's name, in table order
#   rmdx_architecture(NAME PREFIX)   PREFIX_debian, PREFIX_musl, PREFIX_suite,
#                                    PREFIX_gnu, PREFIX_align, PREFIX_user,
#                                    PREFIX_system, PREFIX_machine,
#                                    PREFIX_console, PREFIX_report, PREFIX_rpm
#   rmdx_kernels(NAME OUT)           OUT: "SUITE PACKAGE CPU MACHINE [TREE]" per test machine
#   rmdx_emulator(NAME OUT)          OUT: "MAJOR SUITE PACKAGE..." when NAME's
#                                    machines need a newer qemu, else empty
#   rmdx_architecture_of(MACHINE OUT) the name for a machine as uname -m,
#                                    dpkg or CMAKE_SYSTEM_PROCESSOR spell it

set(RMDX_ARCHITECTURE_TABLE "${CMAKE_CURRENT_LIST_DIR}/../tables/architectures.txt")
set(rmdx_architecture_columns debian musl suite gnu align user system machine console report rpm)

function(rmdx_table_rows kind out_var)
    file(STRINGS "${RMDX_ARCHITECTURE_TABLE}" lines REGEX "^${kind} ")
    set(rows "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE " +" ";" fields "${line}")
        list(REMOVE_AT fields 0)
        string(REPLACE ";" " " row "${fields}")
        list(APPEND rows "${row}")
    endforeach()
    set(${out_var} "${rows}" PARENT_SCOPE)
endfunction()

function(rmdx_architectures out_var)
    rmdx_table_rows(arch rows)
    set(names "")
    foreach(row IN LISTS rows)
        string(REGEX MATCH "^[^ ]+" name "${row}")
        list(APPEND names "${name}")
    endforeach()
    set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

function(rmdx_architecture name prefix)
    rmdx_table_rows(arch rows)
    foreach(row IN LISTS rows)
        separate_arguments(fields UNIX_COMMAND "${row}")
        list(GET fields 0 row_name)
        if(row_name STREQUAL name)
            list(LENGTH rmdx_architecture_columns count)
            list(LENGTH fields field_count)
            math(EXPR expected "${count} + 1")
            if(NOT field_count EQUAL expected)
                message(FATAL_ERROR "${RMDX_ARCHITECTURE_TABLE}: the row of ${name} has ${field_count} fields, not ${expected}")
            endif()
            set(index 1)
            foreach(column IN LISTS rmdx_architecture_columns)
                list(GET fields ${index} value)
                set(${prefix}_${column} "${value}" PARENT_SCOPE)
                math(EXPR index "${index} + 1")
            endforeach()
            return()
        endif()
    endforeach()
    rmdx_architectures(names)
    string(REPLACE ";" ", " names "${names}")
    message(FATAL_ERROR "rmdx is built for ${names}, not for '${name}' (${RMDX_ARCHITECTURE_TABLE})")
endfunction()

function(rmdx_kernels name out_var)
    rmdx_table_rows(kernel rows)
    set(kernels "")
    foreach(row IN LISTS rows)
        if(row MATCHES "^${name} (.*)$")
            list(APPEND kernels "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${out_var} "${kernels}" PARENT_SCOPE)
endfunction()

function(rmdx_emulator name out_var)
    rmdx_table_rows(emulator rows)
    set(emulator "")
    foreach(row IN LISTS rows)
        if(row MATCHES "^${name} (.*)$")
            set(emulator "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${out_var} "${emulator}" PARENT_SCOPE)
endfunction()

# A name of the table or a Debian architecture is taken as it is; of the
# other machine names (uname -m's, CMake's), those that say one
# architecture, and the 32-bit Arm ones as armhf, as a consumer's
# CMAKE_SYSTEM_PROCESSOR says them on Debian's armhf (armv7l is armel's
# too, so an armel consumer names RMDX_ARCH). mips64 is either byte order
# and is refused.
function(rmdx_architecture_of machine out_var)
    rmdx_table_rows(arch rows)
    foreach(row IN LISTS rows)
        separate_arguments(fields UNIX_COMMAND "${row}")
        list(GET fields 0 name)
        list(GET fields 1 debian)
        if(machine STREQUAL name OR machine STREQUAL debian)
            set(${out_var} "${name}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    if(machine MATCHES "^(AMD64)$")
        set(${out_var} x86_64 PARENT_SCOPE)
    elseif(machine MATCHES "^(ARM64)$")
        set(${out_var} aarch64 PARENT_SCOPE)
    elseif(machine MATCHES "^(i486|i586|i686|x86)$")
        set(${out_var} i386 PARENT_SCOPE)
    elseif(machine MATCHES "^(armv7l|armv8l|armv7|arm)$")
        set(${out_var} armhf PARENT_SCOPE)
    elseif(machine MATCHES "^(ppc64le|powerpc64le)$")
        set(${out_var} ppc64el PARENT_SCOPE)
    else()
        rmdx_architectures(names)
        string(REPLACE ";" ", " names "${names}")
        message(FATAL_ERROR "rmdx is built for ${names}, not for '${machine}'")
    endif()
endfunction()
