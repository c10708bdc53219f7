# Reads CMakePresets.json as CMake resolves it: a member a preset lacks
# comes from the first of its "inherits" that has it, depth first.
#
#   rmdx_read_presets(SOURCE_DIR)         reads the file once
#   rmdx_preset_names(KIND OUT)           OUT: the names of KIND's presets
#                                         (configurePresets, testPresets...)
#                                         that are not hidden
#   rmdx_preset_value(KIND NAME OUT MEMBER...)
#                                         OUT: the member (a path of JSON
#                                         keys), or NOTFOUND
#   rmdx_preset_labels(NAME OUT)          OUT: the labels that test preset
#                                         NAME's filter includes, each
#                                         alternative of its ^(a|b)$ regex
#
# As a script it prints a test preset's labels, one a line (script/test
# checks that each of them selects a test of the lane):
#
#   cmake -DSOURCE_DIR=DIR -DLABELS_OF=PRESET -P cmake/presets.cmake

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()

function(rmdx_read_presets source_dir)
    file(READ "${source_dir}/CMakePresets.json" presets)
    set_property(GLOBAL PROPERTY rmdx_presets "${presets}")
endfunction()

# The index of KIND's preset NAME, or -1.
function(rmdx_preset_index kind name out_var)
    get_property(presets GLOBAL PROPERTY rmdx_presets)
    string(JSON count ERROR_VARIABLE none LENGTH "${presets}" ${kind})
    set(${out_var} -1 PARENT_SCOPE)
    if(none OR count EQUAL 0)
        return()
    endif()
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        string(JSON preset_name GET "${presets}" ${kind} ${index} name)
        if(preset_name STREQUAL name)
            set(${out_var} ${index} PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

function(rmdx_preset_names kind out_var)
    get_property(presets GLOBAL PROPERTY rmdx_presets)
    string(JSON count LENGTH "${presets}" ${kind})
    set(names "")
    math(EXPR last "${count} - 1")
    foreach(index RANGE ${last})
        string(JSON hidden ERROR_VARIABLE shown GET "${presets}" ${kind} ${index} hidden)
        if(shown OR NOT hidden)
            string(JSON preset_name GET "${presets}" ${kind} ${index} name)
            list(APPEND names "${preset_name}")
        endif()
    endforeach()
    set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

function(rmdx_preset_value kind name out_var)
    get_property(presets GLOBAL PROPERTY rmdx_presets)
    set(${out_var} NOTFOUND PARENT_SCOPE)
    rmdx_preset_index(${kind} "${name}" index)
    if(index LESS 0)
        return()
    endif()
    string(JSON value ERROR_VARIABLE missing GET "${presets}" ${kind} ${index} ${ARGN})
    if(NOT missing)
        set(${out_var} "${value}" PARENT_SCOPE)
        return()
    endif()
    string(JSON type ERROR_VARIABLE none TYPE "${presets}" ${kind} ${index} inherits)
    set(parents "")
    if(type STREQUAL "STRING")
        string(JSON parents GET "${presets}" ${kind} ${index} inherits)
    elseif(type STREQUAL "ARRAY")
        string(JSON count LENGTH "${presets}" ${kind} ${index} inherits)
        math(EXPR last "${count} - 1")
        foreach(position RANGE ${last})
            string(JSON parent GET "${presets}" ${kind} ${index} inherits ${position})
            list(APPEND parents "${parent}")
        endforeach()
    endif()
    foreach(parent IN LISTS parents)
        rmdx_preset_value(${kind} "${parent}" value ${ARGN})
        if(NOT value STREQUAL "NOTFOUND")
            set(${out_var} "${value}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

function(rmdx_preset_labels name out_var)
    rmdx_preset_value(testPresets "${name}" regex filter include label)
    set(labels "")
    if(regex)
        if(NOT regex MATCHES "^\\^\\(?([a-z0-9_|-]+)\\)?\\$$")
            message(FATAL_ERROR "CMakePresets.json: the test preset ${name} selects '${regex}', not ^label$ or ^(label|...)$")
        endif()
        string(REPLACE "|" ";" labels "${CMAKE_MATCH_1}")
    endif()
    set(${out_var} "${labels}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED LABELS_OF)
    rmdx_read_presets("${SOURCE_DIR}")
    rmdx_preset_index(testPresets "${LABELS_OF}" index)
    if(index LESS 0)
        message(FATAL_ERROR "CMakePresets.json has no test preset ${LABELS_OF}")
    endif()
    rmdx_preset_labels("${LABELS_OF}" labels)
    foreach(label IN LISTS labels)
        execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${label}")
    endforeach()
endif()
