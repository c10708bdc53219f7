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

# The package's texts, written once, in packaging/debian/control (a
# distribution's build reads them there): its maintainer, the synopsis of
# its Description and the extended description in the control file's own
# form (each line one space in, a blank line as " ."). The release's .deb
# and .rpm take them from there, with RELEASE_NOTE, the paragraph that
# only the release's own packages carry, after them.
set(rmdx_release_note "This is the release's binary, byte for byte the one its SHA256SUMS lists.")

function(rmdx_package_texts source_dir maintainer_var synopsis_var description_var)
    file(STRINGS "${source_dir}/packaging/debian/control" lines)
    set(maintainer "")
    set(synopsis "")
    set(description "")
    set(in_description OFF)
    foreach(line IN LISTS lines)
        if(in_description AND line MATCHES "^ ")
            string(APPEND description "${line}\n")
            continue()
        endif()
        set(in_description OFF)
        if(line MATCHES "^Maintainer: (.+)$" AND maintainer STREQUAL "")
            set(maintainer "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^Description: (.+)$")
            set(synopsis "${CMAKE_MATCH_1}")
            set(in_description ON)
        endif()
    endforeach()
    if(maintainer STREQUAL "" OR synopsis STREQUAL "" OR description STREQUAL "")
        message(FATAL_ERROR "release: packaging/debian/control has no Maintainer, or no Description "
            "with a synopsis and an extended description")
    endif()
    set(${maintainer_var} "${maintainer}" PARENT_SCOPE)
    set(${synopsis_var} "${synopsis}" PARENT_SCOPE)
    set(${description_var} "${description}" PARENT_SCOPE)
endfunction()
