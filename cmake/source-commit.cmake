# The commit the sources are, for the bill of materials, by the rules of
# the source date (cmake/source-date.cmake): the environment's
# RMDX_SOURCE_COMMIT when it is set (a tree without git history, made from
# a commit that is known); git's HEAD when the source directory is the top
# of its own work tree, marked when the tracked files differ from it; the
# commit `git archive` wrote into cmake/source-commit.txt. Anything else
# stops the release: a tree inside another repository must not name that
# repository's commit, and a bill of materials must not name a commit it
# was not made from.
include("${CMAKE_CURRENT_LIST_DIR}/source-date.cmake")

function(rmdx_source_commit source_dir out_var)
    if(DEFINED ENV{RMDX_SOURCE_COMMIT})
        set(${out_var} "$ENV{RMDX_SOURCE_COMMIT}" PARENT_SCOPE)
        return()
    endif()
    get_filename_component(source_dir "${source_dir}" REALPATH)
    rmdx_git_top("${source_dir}" status top git_error)
    if(status EQUAL 0 AND top STREQUAL source_dir)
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
        return()
    endif()
    rmdx_archived("${source_dir}" source-commit.txt archived)
    if(archived MATCHES "^[0-9a-f]+$")
        set(${out_var} "${archived}" PARENT_SCOPE)
        return()
    endif()
    if(status EQUAL 0)
        set(why "${source_dir} lies inside ${top}, whose commits are not its own")
    else()
        set(why "git says: ${git_error}")
    endif()
    message(FATAL_ERROR "cannot take the source commit: ${why}, and cmake/source-commit.txt "
        "was not filled in by git archive.\nSet RMDX_SOURCE_COMMIT to the commit the sources are.")
endfunction()
