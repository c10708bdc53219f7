# Every test of a configured tree against cmake/limits.txt:
#
#   - what a test runs is the first file of the sources or of the build
#     tree that its command names: tests/limits/bounded.sh with a limit row
#     (its worst case is that row and the kill grace), or a script or
#     program that a worst row of the table names;
#   - its TIMEOUT is above that worst case (a TIMEOUT made by
#     rmdx_timeout_above is ctest_margin_seconds above it);
#   - no tracked script, CMake file or source writes a timeout, a wait or
#     a retry count as a number of its own: those live in the table.
#
#   cmake -DSOURCE_DIR=DIR -DBUILD_DIR=DIR -DCTEST=PATH -P outer_above_inner.cmake
#
# One line per test and per number found; the status fails when any does.

foreach(variable SOURCE_DIR BUILD_DIR CTEST)
    if(NOT ${variable})
        message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -DBUILD_DIR=DIR -DCTEST=PATH -P outer_above_inner.cmake")
    endif()
endforeach()
include("${SOURCE_DIR}/cmake/limits.cmake")
set(failures 0)

# The names of a sum that have no single limit row: the check names them
# instead of stopping at the first.
function(missing_rows sum out_var)
    file(STRINGS "${RMDX_LIMITS_TABLE}" table REGEX "^limit ")
    string(REGEX MATCHALL "[a-z_][a-z0-9_]*" names "${sum}")
    set(missing "")
    foreach(name IN LISTS names)
        set(rows "${table}")
        list(FILTER rows INCLUDE REGEX "^limit +${name} +[0-9]+")
        list(LENGTH rows count)
        if(NOT count EQUAL 1)
            list(APPEND missing ${name})
        endif()
    endforeach()
    set(${out_var} "${missing}" PARENT_SCOPE)
endfunction()

# The worst rows, as two lists: what each names, and its sum.
file(STRINGS "${RMDX_LIMITS_TABLE}" rows REGEX "^worst +[^ ]+ ")
set(worst_keys "")
set(worst_sums "")
foreach(row IN LISTS rows)
    string(REGEX REPLACE "^worst +([^ ]+) +(.*)$" "\\1" key "${row}")
    string(REGEX REPLACE "^worst +([^ ]+) +(.*)$" "\\2" sum "${row}")
    list(APPEND worst_keys "${key}")
    list(APPEND worst_sums "${sum}")
endforeach()

execute_process(COMMAND "${CTEST}" --show-only=json-v1
    WORKING_DIRECTORY "${BUILD_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE json ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "ctest --show-only=json-v1 in ${BUILD_DIR} failed (${status}): ${errors}")
endif()
string(JSON test_count LENGTH "${json}" tests)
if(test_count EQUAL 0)
    message(FATAL_ERROR "${BUILD_DIR} holds no test, not even this one")
endif()

math(EXPR last_test "${test_count} - 1")
foreach(t RANGE ${last_test})
    string(JSON name GET "${json}" tests ${t} name)

    set(timeout "")
    string(JSON property_count LENGTH "${json}" tests ${t} properties)
    if(property_count GREATER 0)
        math(EXPR last_property "${property_count} - 1")
        foreach(p RANGE ${last_property})
            string(JSON property GET "${json}" tests ${t} properties ${p} name)
            if(property STREQUAL "TIMEOUT")
                string(JSON timeout GET "${json}" tests ${t} properties ${p} value)
                # CTest gives seconds as a real number; whole ones count.
                string(REGEX REPLACE "\\..*$" "" timeout "${timeout}")
            endif()
        endforeach()
    endif()

    # What the test runs, and the sum of its worst case.
    set(runs "")
    set(sum "")
    # CTest gives no command for a program that is not built.
    string(JSON word_count ERROR_VARIABLE no_command LENGTH "${json}" tests ${t} command)
    if(no_command)
        message("FAIL ${name}: CTest finds no command for it (is the tree built?)")
        math(EXPR failures "${failures} + 1")
        continue()
    endif()
    math(EXPR last_word "${word_count} - 1")
    foreach(w RANGE ${last_word})
        string(JSON word GET "${json}" tests ${t} command ${w})
        if(word STREQUAL RMDX_LIMITS_BOUNDED)
            math(EXPR next "${w} + 1")
            if(next GREATER last_word)
                set(runs "tests/limits/bounded.sh with no row")
                break()
            endif()
            string(JSON row GET "${json}" tests ${t} command ${next})
            set(runs "tests/limits/bounded.sh ${row}")
            set(sum "${row} + kill_grace_seconds")
            break()
        endif()
        string(FIND "${word}" "${SOURCE_DIR}/" in_sources)
        string(FIND "${word}" "${BUILD_DIR}/" in_build)
        if(NOT EXISTS "${word}" OR IS_DIRECTORY "${word}" OR NOT (in_sources EQUAL 0 OR in_build EQUAL 0))
            continue()
        endif()
        # A build tree may lie inside the sources: it is looked at first.
        if(in_build EQUAL 0)
            get_filename_component(runs "${word}" NAME)
        else()
            file(RELATIVE_PATH runs "${SOURCE_DIR}" "${word}")
        endif()
        list(FIND worst_keys "${runs}" found)
        if(found GREATER -1)
            list(GET worst_sums ${found} sum)
        endif()
        break()
    endforeach()

    set(missing "")
    if(NOT sum STREQUAL "")
        missing_rows("${sum}" missing)
    endif()
    if(runs STREQUAL "")
        message("FAIL ${name}: runs no file of the sources or the build tree that cmake/limits.txt could bound")
        math(EXPR failures "${failures} + 1")
    elseif(sum STREQUAL "")
        message("FAIL ${name}: runs ${runs}, which has no worst row in cmake/limits.txt (nor runs under tests/limits/bounded.sh)")
        math(EXPR failures "${failures} + 1")
    elseif(missing)
        list(JOIN missing ", " missing)
        message("FAIL ${name}: the worst case of ${runs} (${sum}) names what cmake/limits.txt has no single limit row of: ${missing}")
        math(EXPR failures "${failures} + 1")
    else()
        rmdx_sum("${sum}" worst)
        if(timeout STREQUAL "")
            message("FAIL ${name}: runs ${runs} (at most ${worst} s) with no TIMEOUT: CTest's default is no bound of the table")
            math(EXPR failures "${failures} + 1")
        elseif(NOT timeout GREATER worst)
            message("FAIL ${name}: TIMEOUT ${timeout} s, not above the worst case of ${runs}: ${sum} = ${worst} s")
            math(EXPR failures "${failures} + 1")
        else()
            message("ok   ${name}: TIMEOUT ${timeout} s, above ${runs}: ${sum} = ${worst} s")
        endif()
    endif()
endforeach()

# Bounds written as numbers of their own (grep -E patterns). Not bounds: a
# poll's interval (usleep), and a zero that means "none given".
set(written_bounds
    "timeout +(-k +)?[0-9]"
    "(^|[ (])TIMEOUT +\"?[0-9]"
    "-(timeout|max_total_time)=[0-9]"
    "::Timeout=[0-9]"
    "flock .*-w +[0-9]"
    "(^|[ ;&|(])sleep +[0-9]"
    "[a-z_]*(seconds|timeout|attempts|retries)[a-z_]* *= *[1-9]"
    "set\\([a-z_]*(seconds|timeout|attempts|retries)[a-z_]* +[0-9]"
    "attempt[a-z_]*\"? +-(ge|gt|le|lt|eq) +[0-9]"
    "math\\(EXPR [a-z_]*(seconds|timeout|limit|attempts)[a-z_]* [^)]*[0-9][0-9]")
list(JOIN written_bounds "|" any_bound)

execute_process(COMMAND git -C "${SOURCE_DIR}" ls-files
    RESULT_VARIABLE status OUTPUT_VARIABLE tracked ERROR_QUIET)
if(status EQUAL 0)
    string(REGEX REPLACE "\n$" "" tracked "${tracked}")
    string(REPLACE "\n" ";" tracked "${tracked}")
else()
    # Sources without git (an archive of them): every file but the builds.
    file(GLOB_RECURSE tracked RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
    list(FILTER tracked EXCLUDE REGEX "^build/")
endif()
list(FILTER tracked INCLUDE REGEX "(\\.sh|\\.cmake|CMakeLists\\.txt|\\.cpp|\\.h|\\.py|^script/[^/.]+|^\\.ci/[^/.]+)$")
list(FILTER tracked EXCLUDE REGEX "^(cmake/limits\\.txt|tests/limits/outer_above_inner\\.cmake)$")
set(existing "")
foreach(file IN LISTS tracked)
    if(EXISTS "${SOURCE_DIR}/${file}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${file}")
        list(APPEND existing "${file}")
    endif()
endforeach()
list(LENGTH existing scanned)
if(scanned EQUAL 0)
    message(FATAL_ERROR "no script, CMake file or source found in ${SOURCE_DIR}")
endif()
# grep: 0 found, 1 none, more an error.
execute_process(COMMAND grep -nHE -e "${any_bound}" -- ${existing}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE errors)
if(status GREATER 1)
    message(FATAL_ERROR "grep over the sources failed (${status}): ${errors}")
endif()
if(NOT found STREQUAL "")
    # One message: a line of a script may end in a backslash, which a CMake
    # list would join to the next.
    string(REGEX MATCHALL "\n" lines "${found}")
    list(LENGTH lines count)
    math(EXPR failures "${failures} + ${count}")
    string(REGEX REPLACE "\n$" "" found "${found}")
    string(REPLACE "\n" "\nFAIL " found "${found}")
    message("FAIL ${found}\n  (${count} bounds written outside cmake/limits.txt: each belongs in a row of it)")
endif()
message("${test_count} tests and ${scanned} files looked at, ${failures} failures")

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} bounds are not as cmake/limits.txt makes them")
endif()
