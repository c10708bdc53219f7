# The commit the sources are, for the bill of materials: the environment's
# RMDX_SOURCE_COMMIT when it is set (a tree without git history, made from
# a commit that is known), else git's HEAD, marked when the tracked files
# differ from it. Without either the release stops: a bill of materials
# must not name a commit it was not made from.
function(rmdx_source_commit source_dir out_var)
    if(DEFINED ENV{RMDX_SOURCE_COMMIT})
        set(${out_var} "$ENV{RMDX_SOURCE_COMMIT}" PARENT_SCOPE)
        return()
    endif()
    execute_process(COMMAND git -C "${source_dir}" rev-parse --verify HEAD
        OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_VARIABLE git_error ERROR_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot take the source commit from git:\n${git_error}\n"
            "Set RMDX_SOURCE_COMMIT to the commit the sources are.")
    endif()
    execute_process(COMMAND git -C "${source_dir}" status --porcelain --untracked-files=no
        OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT changes STREQUAL "")
        string(APPEND commit " with uncommitted changes")
    endif()
    set(${out_var} "${commit}" PARENT_SCOPE)
endfunction()
