# Reads tables/limits.txt, the table of every time limit and retry count.
#
#   rmdx_limit(NAME OUT)   OUT: the value of NAME's row; a missing row
#                          stops the configure
#
# Tests are registered with rmdx_add_test (cmake/add-test.cmake), which
# takes their bound from a row of the table.

set(RMDX_LIMITS_TABLE "${CMAKE_CURRENT_LIST_DIR}/../tables/limits.txt")
if(NOT CMAKE_SCRIPT_MODE_FILE)
    # A changed bound configures again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${RMDX_LIMITS_TABLE}")
endif()

function(rmdx_limit name out_var)
    file(STRINGS "${RMDX_LIMITS_TABLE}" rows REGEX "^limit +${name} +")
    list(LENGTH rows count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "${RMDX_LIMITS_TABLE} has ${count} rows for ${name}, not one")
    endif()
    string(REGEX REPLACE "^limit +${name} +([0-9]+).*" "\\1" value "${rows}")
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()
