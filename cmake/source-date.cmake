# The time the sources are from, in seconds since 1970. The binary's
# version note, the man page's date and the release tarballs' times all
# come from it, so two builds of one commit agree to the byte. In order:
#
#   - SOURCE_DATE_EPOCH from the environment (distribution builds set it
#     from their changelog);
#   - the time of the last commit, when the source directory is the top of
#     its own git work tree;
#   - cmake/source-date.txt, which `git archive` fills in with the commit's
#     time (export-subst in .gitattributes) and which reads "$Format:%ct$"
#     anywhere else.
#
# Anything else stops here: a tree unpacked inside another repository (a
# packaging repository, a vendored copy) would otherwise take the date of
# that repository's last commit, and a guessed date would make the bytes
# depend on the day of the build. Where git itself refuses (a clone owned
# by another user is "dubious ownership" to it), its own words are shown.
# The top of the git work tree that holds SOURCE_DIR (a real path) in
# TOP_VAR, with git's status and its words; the tree's own history is
# git's only where TOP is SOURCE_DIR itself. git's status is 128 for every
# refusal, so its words tell them apart: they are asked for untranslated.
function(rmdx_git_top source_dir status_var top_var error_var)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C git -C "${source_dir}" rev-parse --show-toplevel
        OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_VARIABLE git_error ERROR_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE git_status)
    if(git_status EQUAL 0)
        get_filename_component(top "${top}" REALPATH)
    endif()
    set(${status_var} "${git_status}" PARENT_SCOPE)
    set(${top_var} "${top}" PARENT_SCOPE)
    set(${error_var} "${git_error}" PARENT_SCOPE)
endfunction()

# What `git archive` wrote into cmake/NAME (export-subst), or the unfilled
# "$Format:…$" anywhere else.
function(rmdx_archived source_dir name out_var)
    set(archived "")
    if(EXISTS "${source_dir}/cmake/${name}")
        file(READ "${source_dir}/cmake/${name}" archived)
        string(STRIP "${archived}" archived)
    endif()
    set(${out_var} "${archived}" PARENT_SCOPE)
endfunction()

function(rmdx_source_date_epoch source_dir out_var)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(epoch "$ENV{SOURCE_DATE_EPOCH}")
        if(NOT epoch MATCHES "^[0-9]+$")
            message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${epoch}', not a number of seconds")
        endif()
        set(${out_var} "${epoch}" PARENT_SCOPE)
        return()
    endif()

    get_filename_component(source_dir "${source_dir}" REALPATH)
    rmdx_git_top("${source_dir}" git_status top git_error)
    if(git_status EQUAL 0 AND top STREQUAL source_dir)
        execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
            OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_VARIABLE git_error ERROR_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE git_status)
        if(git_status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
            set(${out_var} "${epoch}" PARENT_SCOPE)
            return()
        endif()
        set(why "the last commit's time cannot be read from git:\n${git_error}")
    else()
        rmdx_archived("${source_dir}" source-date.txt archived)
        if(archived MATCHES "^[0-9]+$")
            set(${out_var} "${archived}" PARENT_SCOPE)
            return()
        endif()
        if(git_status EQUAL 0)
            set(why "${source_dir} is not the top of a git work tree (it lies inside ${top}, "
                "whose commits are not its own), and cmake/source-date.txt was not filled in "
                "by git archive")
        elseif(git_error MATCHES "not a git repository")
            set(why "${source_dir} is neither a git work tree nor a tree made by git archive "
                "(cmake/source-date.txt was not filled in)")
        elseif(git_error)
            set(why "git cannot read ${source_dir}:\n${git_error}")
        else()
            set(why "git cannot be run (${git_status}), and cmake/source-date.txt was not filled in "
                "by git archive")
        endif()
    endif()
    string(JOIN "" why ${why})
    message(FATAL_ERROR "cannot take the source date: ${why}\n"
        "Set SOURCE_DATE_EPOCH to the time of the sources, in seconds since "
        "1970 (in a checkout: SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)).")
endfunction()

# A new commit moves the date that git gives: configure again when the
# HEAD of SOURCE_DIR's own work tree moves.
function(rmdx_source_date_depends source_dir)
    execute_process(COMMAND git -C "${source_dir}" rev-parse --path-format=absolute --git-path logs/HEAD
        OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(head_log AND EXISTS "${head_log}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
    endif()
endfunction()

# The day of that time, as the man page and the version note show it.
function(rmdx_source_date_day epoch out_var)
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(TIMESTAMP day "%Y-%m-%d" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    set(${out_var} "${day}" PARENT_SCOPE)
endfunction()
