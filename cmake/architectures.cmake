# Reads tables/architectures.txt, the table of the architectures. Each kind
# of row is named column by column by its "columns KIND" row; the fields
# are taken by those names.
#
#   rmdx_architectures(OUT)          OUT: every architecture's name, in table order
#   rmdx_architecture(NAME PREFIX)   PREFIX_COLUMN for each column of the
#                                    "arch" rows: PREFIX_debian, PREFIX_musl,
#                                    PREFIX_suite, PREFIX_gnu, PREFIX_align,
#                                    PREFIX_user, PREFIX_system,
#                                    PREFIX_machine, PREFIX_console,
#                                    PREFIX_report, PREFIX_rpm
#   rmdx_kernels(NAME OUT)           OUT: NAME's "kernel" rows, each a
#                                    string of its fields, name first
#   rmdx_table_fields(KIND ROW PREFIX)
#                                    PREFIX_COLUMN for each column of KIND's
#                                    rows, from ROW (as rmdx_kernels gives
#                                    it); a trailing column the row lacks is
#                                    empty (kernel's tree)
#   rmdx_emulator(NAME OUT)          OUT: "MAJOR SUITE PACKAGE..." when NAME's
#                                    machines need a newer qemu, else empty
#   rmdx_architecture_of(MACHINE OUT) the name for a machine as uname -m,
#                                    dpkg or CMAKE_SYSTEM_PROCESSOR spell it

set(RMDX_ARCHITECTURE_TABLE "${CMAKE_CURRENT_LIST_DIR}/../tables/architectures.txt")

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

# The names of KIND's columns, name first, from its "columns KIND" row.
function(rmdx_table_columns kind out_var)
    rmdx_table_rows(columns rows)
    foreach(row IN LISTS rows)
        if(row MATCHES "^${kind} (.*)$")
            separate_arguments(columns UNIX_COMMAND "${CMAKE_MATCH_1}")
            # Rows are found by their name (rmdx_architectures,
            # rmdx_kernels, rmdx_emulator): it comes first.
            list(GET columns 0 first)
            # (x: run by cmake -P with the old policies, a quoted name
            # would be read as the variable of that name)
            if(NOT "x${first}" STREQUAL "xname")
                message(FATAL_ERROR "${RMDX_ARCHITECTURE_TABLE}: the columns of ${kind} begin with ${first}, not name")
            endif()
            set(${out_var} "${columns}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "${RMDX_ARCHITECTURE_TABLE} has no \"columns ${kind}\" row")
endfunction()

function(rmdx_table_fields kind row prefix)
    rmdx_table_columns(${kind} columns)
    separate_arguments(fields UNIX_COMMAND "${row}")
    list(LENGTH columns count)
    list(LENGTH fields field_count)
    if(field_count GREATER count)
        message(FATAL_ERROR "${RMDX_ARCHITECTURE_TABLE}: the ${kind} row '${row}' has ${field_count} fields, "
            "its columns ${count}")
    endif()
    set(index 0)
    foreach(column IN LISTS columns)
        set(value "")
        if(index LESS field_count)
            list(GET fields ${index} value)
        endif()
        set(${prefix}_${column} "${value}" PARENT_SCOPE)
        math(EXPR index "${index} + 1")
    endforeach()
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
    rmdx_table_columns(arch columns)
    foreach(row IN LISTS rows)
        separate_arguments(fields UNIX_COMMAND "${row}")
        list(GET fields 0 row_name)
        if(row_name STREQUAL name)
            list(LENGTH columns count)
            list(LENGTH fields field_count)
            if(NOT field_count EQUAL count)
                message(FATAL_ERROR "${RMDX_ARCHITECTURE_TABLE}: the row of ${name} has ${field_count} fields, not ${count}")
            endif()
            rmdx_table_fields(arch "${row}" row)
            foreach(column IN LISTS columns)
                set(${prefix}_${column} "${row_${column}}" PARENT_SCOPE)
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
        if(row MATCHES "^${name} ")
            list(APPEND kernels "${row}")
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
        rmdx_table_fields(arch "${row}" row)
        if(machine STREQUAL row_name OR machine STREQUAL row_debian)
            set(${out_var} "${row_name}" PARENT_SCOPE)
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
