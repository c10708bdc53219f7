# Every lane's selection can come up empty, and then fails: each test
# preset has noTestsAction "error"; in the lint tree, which holds the
# checks of the sources alone, no other lane's label selection finds a
# test (one there would be found in any tree that registered it and keep
# that lane from ever finding none); and the lint lane's own selection,
# each label renamed away in turn, finds none and makes ctest fail with
# its "No tests were found" (status 8), while as it stands it finds them.
#
#   cmake -DSOURCE_DIR=... -DTREE=LINT_TREE -DCTEST=ctest -P check_selections.cmake

cmake_minimum_required(VERSION 3.25)
include("${SOURCE_DIR}/cmake/presets.cmake")
rmdx_read_presets("${SOURCE_DIR}")
rmdx_preset_names(testPresets lanes)
set(faults "")
set(checked 0)

# A label regex must find no test in the lint tree and make ctest fail
# with "No tests were found" (status 8), as every lane's preset asks with
# "error"; else FAULT, then the status and the tests found, joins the
# faults. ctest -N lists and never fails; the run itself, which gives
# status 8 for none, is made only once the listing is empty (else it
# would run the tests, this one among them).
function(expect_none regex fault)
    execute_process(COMMAND "${CTEST}" --test-dir "${TREE}" -N -L "${regex}"
        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    if(status EQUAL 0 AND out MATCHES "Total Tests: 0")
        execute_process(COMMAND "${CTEST}" --test-dir "${TREE}" -L "${regex}" --no-tests=error
            OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    endif()
    math(EXPR checked "${checked} + 1")
    set(checked "${checked}" PARENT_SCOPE)
    if(NOT status EQUAL 8 OR NOT out MATCHES "No tests were found")
        string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" found "${out}")
        set(faults "${faults}${fault} (status ${status}): ${found}\n" PARENT_SCOPE)
    endif()
endfunction()

foreach(lane IN LISTS lanes)
    rmdx_preset_value(testPresets "${lane}" action execution noTestsAction)
    if(NOT action STREQUAL "error")
        string(APPEND faults "${lane}: noTestsAction is '${action}', not error: an emptied lane would pass\n")
    endif()
    rmdx_preset_labels("${lane}" labels)
    if(NOT labels)
        continue()
    endif()
    rmdx_preset_value(testPresets "${lane}" regex filter include label)
    rmdx_preset_value(testPresets "${lane}" tree configurePreset)
    if(NOT tree STREQUAL "lint")
        expect_none("${regex}" "${lane}: its selection ${regex} finds checks of the sources, which only the lint lane runs")
        continue()
    endif()

    execute_process(COMMAND "${CTEST}" --test-dir "${TREE}" -N -L "${regex}"
        OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT out MATCHES "Total Tests: [1-9]")
        string(APPEND faults "${lane}: its own selection ${regex} finds nothing in ${TREE} (status ${status})\n")
    endif()
    foreach(label IN LISTS labels)
        string(REGEX REPLACE "(^|[(|^])${label}([)|$]|$)" "\\1no_such_${label}\\2" renamed "${regex}")
        expect_none("${renamed}"
            "${lane}: with ${label} renamed away (${renamed}) its selection still finds tests, so an emptied lane would pass")
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "a lane that ran no test would pass:\n${faults}")
endif()
list(LENGTH lanes count)
message(STATUS "${count} test presets fail when they find no test; ${checked} selections checked against "
    "the checks of the sources in ${TREE}, each empty with ctest's status 8")
