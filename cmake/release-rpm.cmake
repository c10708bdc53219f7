# The release's .rpm of one architecture, from packaging/rpm/rmdx.spec:
# the binary of dist/rmdx-<version>-<arch> as /usr/bin/rmdx, the man page,
# what find_package(rmdx) reads in /usr/share/rmdx/cmake, and the licence
# texts in /usr/share/licenses/rmdx. Built with Debian's
# rpmbuild in a top directory of its own; the build time and the files'
# times are the source date (see the spec file).
function(rmdx_release_rpm)
    cmake_parse_arguments(PARSE_ARGV 0 arg ""
        "SOURCE_DIR;STAGE;BINARY;MAN_PAGE;CONFIG;VERSION;REVISION;RPM_ARCH;EPOCH;OUTPUT" "LIBRARIES")
    set(stage "${arg_STAGE}")
    file(REMOVE_RECURSE "${stage}")
    file(MAKE_DIRECTORY "${stage}/files/licences" "${stage}/files/cmake" "${stage}/top")
    file(COPY_FILE "${arg_BINARY}" "${stage}/files/rmdx")
    foreach(file rmdxConfig.cmake rmdxConfigVersion.cmake)
        file(COPY_FILE "${arg_CONFIG}/${file}" "${stage}/files/cmake/${file}")
    endforeach()
    rmdx_gzip("${arg_MAN_PAGE}" "${stage}/files/rmdx.1.gz")
    file(COPY_FILE "${arg_SOURCE_DIR}/LICENSE" "${stage}/files/licences/LICENSE")
    rmdx_stage_licences("${arg_LIBRARIES}" "${stage}/files/licences")
    rmdx_normalise_tree("${stage}/files" "${arg_EPOCH}")

    # The texts as the .deb has them: the extended description as plain
    # lines, the synopsis begun with a capital, as rpm's summaries are.
    rmdx_package_texts("${arg_SOURCE_DIR}" maintainer synopsis description)
    string(REGEX REPLACE "(^|\n) \\.\n" "\\1\n" description "${description}")
    string(REGEX REPLACE "(^|\n) " "\\1" description "${description}")
    file(WRITE "${stage}/description" "${description}\n${rmdx_release_note}\n")
    string(SUBSTRING "${synopsis}" 0 1 first)
    string(SUBSTRING "${synopsis}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    rmdx_linked_sources("${arg_LIBRARIES}" built_using provides)
    rmdx_binary_licence("${arg_LIBRARIES}" licence dep5)

    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${arg_EPOCH}")
    string(TIMESTAMP date "%a %b %d %Y" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    # HOME too: rpmbuild reads ~/.rpmmacros, which must not change the
    # package.
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=${arg_EPOCH}" "HOME=${stage}" TZ=UTC LC_ALL=C
            rpmbuild -bb --quiet --target "${arg_RPM_ARCH}-linux"
            --define "_topdir ${stage}/top"
            --define "rmdx_version ${arg_VERSION}"
            --define "rmdx_revision ${arg_REVISION}"
            --define "rmdx_stage ${stage}/files"
            --define "rmdx_changelog_date ${date}"
            --define "rmdx_summary ${first}${rest}"
            --define "rmdx_packager ${maintainer}"
            --define "rmdx_bundled ${provides}"
            --define "rmdx_licence ${licence}"
            --define "rmdx_description ${stage}/description"
            "${arg_SOURCE_DIR}/packaging/rpm/rmdx.spec"
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(built "${stage}/top/RPMS/${arg_RPM_ARCH}/rmdx-${arg_VERSION}-${arg_REVISION}.${arg_RPM_ARCH}.rpm")
    if(NOT status EQUAL 0 OR NOT EXISTS "${built}")
        message(FATAL_ERROR "release: rpmbuild could not build ${arg_OUTPUT}:\n${output}")
    endif()
    file(COPY_FILE "${built}" "${arg_OUTPUT}")
endfunction()
