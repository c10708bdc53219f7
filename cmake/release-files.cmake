# Small steps the release's archives share.

# gzip -9 without the name and time of FILE in the header, so the bytes
# depend on the contents alone.
function(rmdx_gzip file output)
    execute_process(COMMAND gzip -9 -n -c "${file}" OUTPUT_FILE "${output}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "release: gzip ${file} failed")
    endif()
endfunction()

# Every file and directory under DIR readable by all and writable by its
# owner alone, executable where it was, and dated EPOCH: what a packer
# records then depends on the contents, not on the umask or the hour of
# the build.
function(rmdx_normalise_tree dir epoch)
    execute_process(COMMAND chmod -R u=rwX,go=rX "${dir}" RESULT_VARIABLE status)
    if(status EQUAL 0)
        execute_process(COMMAND find "${dir}" -exec touch -h -d "@${epoch}" {} +
            RESULT_VARIABLE status)
    endif()
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "release: cannot set the modes and times under ${dir}")
    endif()
endfunction()
