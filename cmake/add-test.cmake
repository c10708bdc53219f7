# rmdx_add_test: the one way a test is registered, in every build tree.
#
#   rmdx_add_test(NAME name LIMIT row LABELS label... COMMAND command arg...
#                 [PLUS seconds] [PROPERTIES property value...])
#   rmdx_add_test(GTEST target LIMIT row LABELS label...)
#
# The command (a target's name as its first word runs that target, under
# its emulator when it is cross-built, as add_test does) runs
# under lib/bounded.sh, which ends it at the bound of its row of
# tables/limits.txt (PLUS adds seconds a caller chose, as a fuzzing time)
# and says which row ended it; CTest's TIMEOUT is that bound with the kill
# grace and ctest_margin_seconds on top. LABELS are what the presets'
# lanes select by. GTEST registers each case of a GoogleTest program, each
# bounded by the row. PROPERTIES are passed to set_tests_properties (any
# but TIMEOUT and LABELS).
include("${CMAKE_CURRENT_LIST_DIR}/limits.cmake")
get_filename_component(RMDX_LIMITS_BOUNDED "${CMAKE_CURRENT_LIST_DIR}/../lib/bounded.sh" ABSOLUTE)

function(rmdx_add_test)
    cmake_parse_arguments(PARSE_ARGV 0 test "" "NAME;GTEST;LIMIT;PLUS" "LABELS;COMMAND;PROPERTIES")
    if(test_UNPARSED_ARGUMENTS OR NOT test_LIMIT OR NOT test_LABELS
        OR (test_NAME AND test_GTEST) OR (NOT test_NAME AND NOT test_GTEST)
        OR (test_NAME AND NOT test_COMMAND) OR (test_GTEST AND (test_COMMAND OR test_PROPERTIES)))
        message(FATAL_ERROR "usage: rmdx_add_test(NAME name LIMIT row LABELS label... COMMAND command... "
            "[PLUS seconds] [PROPERTIES ...]) or rmdx_add_test(GTEST target LIMIT row LABELS label...)")
    endif()
    if("TIMEOUT" IN_LIST test_PROPERTIES OR "LABELS" IN_LIST test_PROPERTIES)
        message(FATAL_ERROR "rmdx_add_test(${test_NAME}): TIMEOUT comes from LIMIT, and LABELS are an argument of their own")
    endif()
    rmdx_limit(${test_LIMIT} seconds)
    rmdx_limit(kill_grace_seconds grace)
    rmdx_limit(ctest_margin_seconds margin)
    set(bound sh "${RMDX_LIMITS_BOUNDED}")
    if(test_PLUS)
        if(NOT test_PLUS MATCHES "^[0-9]+$")
            message(FATAL_ERROR "rmdx_add_test(${test_NAME}): PLUS ${test_PLUS} is not a number of seconds")
        endif()
        list(APPEND bound --plus ${test_PLUS})
    else()
        set(test_PLUS 0)
    endif()
    list(APPEND bound ${test_LIMIT})
    math(EXPR timeout "${seconds} + ${test_PLUS} + ${grace} + ${margin}")

    if(test_GTEST)
        # GoogleTest's discovery runs each case through the target's
        # emulator, which is where the bound goes in.
        include(GoogleTest)
        set_property(TARGET ${test_GTEST} PROPERTY CROSSCOMPILING_EMULATOR ${bound})
        list(JOIN test_LABELS "\\;" labels)
        gtest_discover_tests(${test_GTEST} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout})
        return()
    endif()

    # As add_test would: a target's program, run by its emulator when it
    # is built for another processor.
    list(GET test_COMMAND 0 program)
    if(TARGET ${program})
        list(REMOVE_AT test_COMMAND 0)
        list(PREPEND test_COMMAND "$<TARGET_FILE:${program}>")
        get_target_property(emulator ${program} CROSSCOMPILING_EMULATOR)
        if(emulator)
            list(PREPEND test_COMMAND ${emulator})
        endif()
    endif()
    add_test(NAME ${test_NAME} COMMAND ${bound} ${test_COMMAND})
    set_tests_properties(${test_NAME} PROPERTIES LABELS "${test_LABELS}" TIMEOUT ${timeout} ${test_PROPERTIES})
endfunction()
