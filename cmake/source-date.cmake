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
    execute_process(COMMAND git -C "${source_dir}" rev-parse --show-toplevel
        OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_VARIABLE git_error ERROR_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE git_status)
    if(git_status EQUAL 0)
        get_filename_component(top "${top}" REALPATH)
    endif()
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
        set(archived "")
        if(EXISTS "${source_dir}/cmake/source-date.txt")
            file(READ "${source_dir}/cmake/source-date.txt" archived)
            string(STRIP "${archived}" archived)
        endif()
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

# The day of that time, as the man page and the version note show it.
function(rmdx_source_date_day epoch out_var)
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(TIMESTAMP day "%Y-%m-%d" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    set(${out_var} "${day}" PARENT_SCOPE)
endfunction()
