# The release's bill of materials for one architecture, an SPDX 2.3 JSON
# document: rmdx (the binary) and the tarball and packages that carry it,
# each with its sha256; the libraries whose code is in the binary, by the
# Debian package and exact version each came from, with their licences;
# how they relate (STATIC_LINK, CONTAINS); the commit of the sources; and
# the source date as the time it was made.
#
# Scanners find what they know by identifier: rmdx is
# pkg:generic/rmdx@VERSION, each library the package URL of its Debian
# package with the architecture it is published for, the Debian release it
# came from and its source package (pkg:deb/debian/musl-dev@1.2.3-1?arch=
# arm64&distro=debian-12&upstream=musl), and the CPE its upstream's
# advisories are filed under. The binary's licence is rmdx's and that of
# every library linked into it, as the link map found them. Nothing in it
# depends on the machine: files are named as their packages ship them.
#
# With RMDX_RELEASE_URL (the address of the release's files, without the
# trailing slash) set, each file's download location is its address there.
#
# Included by cmake/release.cmake; also runs on its own, for a document
# over files already in DIST:
#   cmake -DOUTPUT=FILE -DVERSION=V -DARCH=A -DEPOCH=SECONDS -DCOMMIT=C
#         -DLINKED=linked-libraries.txt -DDIST=DIR
#         -DFILES="BINARY;TARBALL;DEB;RPM" -P cmake/release-sbom.cmake
# (FILES relative to DIST; linked-members.txt is read from beside LINKED).
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()
include("${CMAKE_CURRENT_LIST_DIR}/release-licences.cmake")

# VALUE as a package URL's version or qualifier value: Debian versions
# hold '+' and an epoch's ':', which a package URL encodes.
function(rmdx_purl_encode value out_var)
    string(REPLACE "%" "%25" value "${value}")
    string(REPLACE "+" "%2B" value "${value}")
    string(REPLACE ":" "%3A" value "${value}")
    string(REPLACE "@" "%40" value "${value}")
    string(REPLACE "/" "%2F" value "${value}")
    string(REPLACE "?" "%3F" value "${value}")
    string(REPLACE "#" "%23" value "${value}")
    string(REPLACE "&" "%26" value "${value}")
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

function(rmdx_json_string value out_var)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "\t" "\\t" value "${value}")
    string(REPLACE "\n" "\\n" value "${value}")
    set(${out_var} "\"${value}\"" PARENT_SCOPE)
endfunction()

# One entry of "packages": the JSON members after SPDXID and name, given
# as alternating keys and already-encoded values.
function(rmdx_spdx_package out_var id name)
    rmdx_json_string("${name}" name)
    set(json "    {\n      \"SPDXID\": \"${id}\",\n      \"name\": ${name}")
    set(members ${ARGN})
    list(LENGTH members count)
    set(index 0)
    while(index LESS count)
        list(GET members ${index} key)
        math(EXPR index "${index} + 1")
        list(GET members ${index} value)
        math(EXPR index "${index} + 1")
        string(APPEND json ",\n      \"${key}\": ${value}")
    endwhile()
    set(${out_var} "${json}\n    }" PARENT_SCOPE)
endfunction()

# The build record and the tools that decided the bytes: the record as a
# file of the release (METAFILE_OF the binary), each tool as a Debian
# package (BUILD_TOOL_OF it), named with the sha256 of its .deb. Appends
# to the caller's packages, links and inputs; nothing without a record.
function(rmdx_sbom_build_record record arch dist)
    if(record STREQUAL "")
        return()
    endif()
    include("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/release-buildinfo.cmake")
    include("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/architectures.cmake")
    include("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/linked-libraries.cmake")
    rmdx_architecture("${arch}" row)
    rmdx_buildinfo_tools("${record}" "${row_gnu}" "${row_debian}" tools)
    foreach(tool IN LISTS tools)
        string(REPLACE " " ";" fields "${tool}")
        list(GET fields 0 suite)
        list(GET fields 1 package)
        list(GET fields 2 version)
        list(GET fields 3 architecture)
        list(GET fields 4 sum)
        string(MAKE_C_IDENTIFIER "${package}" id)
        string(REPLACE "_" "-" id "BuildTool-${id}")
        rmdx_json_string("${version}" version_json)
        rmdx_purl_encode("${version}" purl_version)
        rmdx_debian_release("${suite}" release)
        rmdx_json_string("pkg:deb/debian/${package}@${purl_version}?arch=${architecture}&distro=${release}" purl_json)
        rmdx_spdx_package(entry "SPDXRef-${id}" "${package}"
            versionInfo "${version_json}"
            supplier "\"Organization: Debian\""
            downloadLocation "\"NOASSERTION\""
            filesAnalyzed false
            licenseConcluded "\"NOASSERTION\""
            licenseDeclared "\"NOASSERTION\""
            copyrightText "\"NOASSERTION\""
            sourceInfo "\"the Debian package ${package} ${version} (${architecture}, ${release}), whose .deb has the sha256 ${sum}\""
            primaryPackagePurpose "\"APPLICATION\""
            externalRefs "[ { \"referenceCategory\": \"PACKAGE-MANAGER\", \"referenceType\": \"purl\", \"referenceLocator\": ${purl_json} } ]")
        string(APPEND packages ",\n${entry}")
        string(APPEND links ",\n    { \"spdxElementId\": \"SPDXRef-${id}\", \"relationshipType\": \"BUILD_TOOL_OF\", \"relatedSpdxElement\": \"SPDXRef-Package-rmdx\" }")
        string(APPEND inputs "${tool};")
    endforeach()

    get_filename_component(name "${record}" NAME)
    file(SHA256 "${record}" sum)
    set(location "NOASSERTION")
    if(RMDX_RELEASE_URL)
        set(location "${RMDX_RELEASE_URL}/${name}")
    endif()
    rmdx_json_string("${location}" location_json)
    rmdx_spdx_package(entry "SPDXRef-BuildRecord" "${name}"
        packageFileName "\"${name}\""
        supplier "\"Organization: rmdx authors\""
        downloadLocation "${location_json}"
        filesAnalyzed false
        checksums "[ { \"algorithm\": \"SHA256\", \"checksumValue\": \"${sum}\" } ]"
        licenseConcluded "\"NOASSERTION\""
        licenseDeclared "\"NOASSERTION\""
        copyrightText "\"NOASSERTION\""
        comment "\"The build record: every package of the build root and each musl-dev, with the sha256 of its .deb, the source commit and date\""
        primaryPackagePurpose "\"OTHER\"")
    string(APPEND packages ",\n${entry}")
    string(APPEND links ",\n    { \"spdxElementId\": \"SPDXRef-BuildRecord\", \"relationshipType\": \"METAFILE_OF\", \"relatedSpdxElement\": \"SPDXRef-Package-rmdx\" }")
    string(APPEND inputs "${name} ${sum};")
    set(packages "${packages}" PARENT_SCOPE)
    set(links "${links}" PARENT_SCOPE)
    set(inputs "${inputs}" PARENT_SCOPE)
endfunction()

function(rmdx_release_sbom)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT;VERSION;ARCH;EPOCH;COMMIT;LINKED;DIST;RECORD" "FILES")
    list(LENGTH arg_FILES count)
    if(NOT count EQUAL 4)
        message(FATAL_ERROR "release: the bill of materials takes the binary, the tarball, the .deb "
            "and the .rpm, not '${arg_FILES}'")
    endif()
    rmdx_read_linked_libraries("${arg_LINKED}" libraries)
    get_filename_component(members "${arg_LINKED}" DIRECTORY)
    set(members "${members}/linked-members.txt")

    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${arg_EPOCH}")
    string(TIMESTAMP created "%Y-%m-%dT%H:%M:%SZ" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")

    # Every licence of the code in the binary: rmdx's own and its
    # libraries'. The archives that carry it are under the same.
    rmdx_binary_licence("${libraries}" whole dep5)
    set(packages "")
    set(links "")
    set(inputs "")
    foreach(line IN LISTS libraries)
        rmdx_linked_field("${line}" 0 name)
        rmdx_linked_field("${line}" 1 package)
        rmdx_linked_field("${line}" 2 package_version)
        rmdx_linked_field("${line}" 3 architecture)
        rmdx_linked_field("${line}" 4 release)
        rmdx_linked_field("${line}" 5 source)
        rmdx_linked_field("${line}" 6 source_version)
        rmdx_linked_field("${line}" 8 library)
        rmdx_linked_field("${line}" 9 spdx)
        rmdx_library_holders("${members}" "${name}" holders)
        list(JOIN holders "\n" holder)
        string(APPEND inputs "${package} ${package_version} ${architecture} ${release};")
        rmdx_json_string("${package_version}" version_json)
        rmdx_json_string("${spdx}" spdx_json)
        rmdx_json_string("${holder}" holder_json)
        rmdx_json_string("${library} of the Debian package ${package} ${package_version} (${architecture}, ${release}), built from the source package ${source} ${source_version}" source_json)
        # The upstream qualifier names the source package, by which
        # Debian's security tracker files advisories, with its version
        # where that is not the binary package's.
        set(upstream "${source}")
        if(NOT source_version STREQUAL package_version)
            string(APPEND upstream "@${source_version}")
        endif()
        rmdx_purl_encode("${package_version}" purl_version)
        rmdx_purl_encode("${upstream}" upstream)
        rmdx_json_string("pkg:deb/debian/${package}@${purl_version}?arch=${architecture}&distro=${release}&upstream=${upstream}" purl_json)
        rmdx_upstream_version("${package_version}" upstream_version)
        rmdx_library_cpe("${name}" "${upstream_version}" cpe)
        rmdx_spdx_package(entry "SPDXRef-Package-${name}" "${package}"
            versionInfo "${version_json}"
            supplier "\"Organization: Debian\""
            downloadLocation "\"NOASSERTION\""
            filesAnalyzed false
            licenseConcluded "${spdx_json}"
            licenseDeclared "${spdx_json}"
            copyrightText "${holder_json}"
            sourceInfo "${source_json}"
            primaryPackagePurpose "\"LIBRARY\""
            externalRefs "[
        { \"referenceCategory\": \"PACKAGE-MANAGER\", \"referenceType\": \"purl\", \"referenceLocator\": ${purl_json} },
        { \"referenceCategory\": \"SECURITY\", \"referenceType\": \"cpe23Type\", \"referenceLocator\": \"${cpe}\" }
      ]")
        string(APPEND packages ",\n${entry}")
        string(APPEND links ",\n    { \"spdxElementId\": \"SPDXRef-Package-rmdx\", \"relationshipType\": \"STATIC_LINK\", \"relatedSpdxElement\": \"SPDXRef-Package-${name}\" }")
    endforeach()

    rmdx_sbom_build_record("${arg_RECORD}" "${arg_ARCH}" "${arg_DIST}")

    # The binary and what carries it: the tarball, the .deb, the .rpm.
    set(carried "")
    set(ids Package-rmdx Archive-tarball Archive-deb Archive-rpm)
    set(purposes APPLICATION ARCHIVE INSTALL INSTALL)
    set(described "")
    foreach(index RANGE 3)
        list(GET arg_FILES ${index} file)
        list(GET ids ${index} id)
        list(GET purposes ${index} purpose)
        if(NOT EXISTS "${arg_DIST}/${file}")
            message(FATAL_ERROR "release: no ${arg_DIST}/${file} for the bill of materials")
        endif()
        file(SHA256 "${arg_DIST}/${file}" sum)
        get_filename_component(file_name "${file}" NAME)
        set(location "NOASSERTION")
        if(RMDX_RELEASE_URL)
            set(location "${RMDX_RELEASE_URL}/${file_name}")
        endif()
        rmdx_json_string("${location}" location_json)
        if(index EQUAL 0)
            set(binary_sum "${sum}")
            set(name rmdx)
            set(purl "pkg:generic/rmdx@${arg_VERSION}")
            if(RMDX_RELEASE_URL)
                rmdx_purl_encode("${location}" encoded)
                string(APPEND purl "?download_url=${encoded}")
            endif()
            rmdx_json_string("${purl}" purl_json)
            set(extra sourceInfo "\"built from the commit ${arg_COMMIT}\""
                copyrightText "\"Copyright (c) 2026 the rmdx authors\""
                externalRefs "[ { \"referenceCategory\": \"PACKAGE-MANAGER\", \"referenceType\": \"purl\", \"referenceLocator\": ${purl_json} } ]")
        else()
            set(name "${file_name}")
            set(extra copyrightText "\"NOASSERTION\"")
            string(APPEND carried ",\n    { \"spdxElementId\": \"SPDXRef-${id}\", \"relationshipType\": \"CONTAINS\", \"relatedSpdxElement\": \"SPDXRef-Package-rmdx\" }")
        endif()
        rmdx_json_string("${file}" file_json)
        rmdx_spdx_package(entry "SPDXRef-${id}" "${name}"
            versionInfo "\"${arg_VERSION}\""
            packageFileName "${file_json}"
            supplier "\"Organization: rmdx authors\""
            downloadLocation "${location_json}"
            filesAnalyzed false
            checksums "[ { \"algorithm\": \"SHA256\", \"checksumValue\": \"${sum}\" } ]"
            licenseConcluded "\"${whole}\""
            licenseDeclared "\"${whole}\""
            ${extra}
            builtDate "\"${created}\""
            primaryPackagePurpose "\"${purpose}\"")
        if(index EQUAL 0)
            set(packages "${entry}${packages}")
        else()
            string(APPEND packages ",\n${entry}")
        endif()
        string(APPEND described ",\n    { \"spdxElementId\": \"SPDXRef-DOCUMENT\", \"relationshipType\": \"DESCRIBES\", \"relatedSpdxElement\": \"SPDXRef-${id}\" }")
    endforeach()
    string(SUBSTRING "${described}" 2 -1 described)

    # A namespace of this document alone: the same inputs give the same
    # one, and any change of binary, commit or linked package a new one.
    string(SHA256 unique "${arg_VERSION} ${arg_ARCH} ${arg_COMMIT} ${binary_sum} ${inputs}")
    set(name "rmdx-${arg_VERSION}-${arg_ARCH}")
    file(WRITE "${arg_OUTPUT}" "{
  \"spdxVersion\": \"SPDX-2.3\",
  \"dataLicense\": \"CC0-1.0\",
  \"SPDXID\": \"SPDXRef-DOCUMENT\",
  \"name\": \"${name}\",
  \"documentNamespace\": \"https://spdx.org/spdxdocs/${name}-${unique}\",
  \"comment\": \"What the release of rmdx ${arg_VERSION} for ${arg_ARCH} is made of, built from the commit ${arg_COMMIT}.\",
  \"creationInfo\": {
    \"created\": \"${created}\",
    \"creators\": [ \"Organization: rmdx authors\", \"Tool: rmdx-release-${arg_VERSION}\" ]
  },
  \"packages\": [
${packages}
  ],
  \"relationships\": [
${described}${links}${carried}
  ]
}
")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    rmdx_release_sbom(OUTPUT "${OUTPUT}" VERSION "${VERSION}" ARCH "${ARCH}" EPOCH "${EPOCH}"
        COMMIT "${COMMIT}" LINKED "${LINKED}" DIST "${DIST}" RECORD "${RECORD}" FILES ${FILES})
endif()
