# Reads cmake/limits.txt, the table of every time limit and retry count.
#
#   rmdx_limit(NAME OUT)         OUT: the value of NAME's row; a missing row
#                                stops the configure
#   rmdx_worst(WHAT OUT)         OUT: the worst case of WHAT's worst row, in
#                                seconds; none stops the configure
#   rmdx_sum(SUM OUT)            OUT: a sum of terms of limit rows, as the
#                                worst rows write them
#   rmdx_timeout_above(SECONDS OUT)
#                                OUT: the TIMEOUT of a test whose command
#                                runs at most SECONDS
#   rmdx_bounded(ROW COMMAND_OUT TIMEOUT_OUT)
#                                COMMAND_OUT: the words that run a command
#                                under ROW's bound (tests/limits/bounded.sh);
#                                TIMEOUT_OUT: the TIMEOUT of that test

set(RMDX_LIMITS_TABLE "${CMAKE_CURRENT_LIST_DIR}/limits.txt")
if(NOT CMAKE_SCRIPT_MODE_FILE)
    # A changed bound configures again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${RMDX_LIMITS_TABLE}")
endif()
get_filename_component(RMDX_LIMITS_BOUNDED "${CMAKE_CURRENT_LIST_DIR}/../tests/limits/bounded.sh" ABSOLUTE)

function(rmdx_limit name out_var)
    file(STRINGS "${RMDX_LIMITS_TABLE}" rows REGEX "^limit +${name} +")
    list(LENGTH rows count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "${RMDX_LIMITS_TABLE} has ${count} rows for ${name}, not one")
    endif()
    string(REGEX REPLACE "^limit +${name} +([0-9]+).*" "\\1" value "${rows}")
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

function(rmdx_sum sum out_var)
    if(NOT sum MATCHES "^[a-z0-9_ *+]+$")
        message(FATAL_ERROR "${RMDX_LIMITS_TABLE}: '${sum}' is not a sum of limit rows")
    endif()
    string(REGEX MATCHALL "[a-z0-9_]+|[*+]" tokens "${sum}")
    set(expression "")
    foreach(token IN LISTS tokens)
        if(token MATCHES "^[a-z_]")
            rmdx_limit(${token} token)
        endif()
        string(APPEND expression " ${token}")
    endforeach()
    math(EXPR value "${expression}")
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

function(rmdx_worst what out_var)
    file(STRINGS "${RMDX_LIMITS_TABLE}" rows REGEX "^worst +[^ ]+ ")
    set(found "")
    foreach(row IN LISTS rows)
        string(REGEX REPLACE "^worst +([^ ]+) +(.*)$" "\\1" key "${row}")
        if(key STREQUAL what)
            string(REGEX REPLACE "^worst +([^ ]+) +(.*)$" "\\2" found "${row}")
        endif()
    endforeach()
    if(found STREQUAL "")
        message(FATAL_ERROR "${RMDX_LIMITS_TABLE} has no worst row for ${what}")
    endif()
    rmdx_sum("${found}" value)
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

function(rmdx_timeout_above seconds out_var)
    rmdx_limit(ctest_margin_seconds margin)
    math(EXPR value "${seconds} + ${margin}")
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

function(rmdx_bounded row command_var timeout_var)
    rmdx_sum("${row} + kill_grace_seconds" seconds)
    rmdx_timeout_above(${seconds} timeout)
    set(${command_var} sh "${RMDX_LIMITS_BOUNDED}" ${row} PARENT_SCOPE)
    set(${timeout_var} ${timeout} PARENT_SCOPE)
endfunction()
