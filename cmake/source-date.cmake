# The time the sources are from, in seconds since 1970: the environment's
# SOURCE_DATE_EPOCH when it is set (distribution builds set it from their
# changelog), else the time of the checkout's last commit. The binary's
# version note, the man page's date and the release tarballs' times all
# come from it, so two builds of one commit agree to the byte.
#
# A tree without git history, or one git refuses to read (a clone owned by
# another user is "dubious ownership" to it), stops here with git's own
# words: guessing a date would make the bytes depend on the day of the
# build.
function(rmdx_source_date_epoch source_dir out_var)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        set(epoch "$ENV{SOURCE_DATE_EPOCH}")
        if(NOT epoch MATCHES "^[0-9]+$")
            message(FATAL_ERROR "SOURCE_DATE_EPOCH is '${epoch}', not a number of seconds")
        endif()
    else()
        execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
            OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
            ERROR_VARIABLE git_error ERROR_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE git_status)
        if(NOT git_status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
            if(NOT git_error)
                set(git_error "git ${git_status}")
            endif()
            message(FATAL_ERROR "cannot take the source date from git:\n${git_error}\n"
                "Set SOURCE_DATE_EPOCH to the time of the sources, in seconds since "
                "1970 (in a checkout: SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)).")
        endif()
    endif()
    set(${out_var} "${epoch}" PARENT_SCOPE)
endfunction()

# The day of that time, as the man page and the version note show it.
function(rmdx_source_date_day epoch out_var)
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(TIMESTAMP day "%Y-%m-%d" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    set(${out_var} "${day}" PARENT_SCOPE)
endfunction()
