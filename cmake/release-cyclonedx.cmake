# The release's bill of materials for one architecture once more, as a
# CycloneDX 1.6 JSON document, for the platforms that read only CycloneDX.
# It is made from the SPDX document of the same architecture and from
# nothing else, so that both name the same components with the same
# versions, hashes, package URLs, CPEs, licences and links:
#
#   SPDX package                      CycloneDX
#   the first one DESCRIBES names     metadata.component
#   every other package               a component of "components"
#   SPDXID                            bom-ref
#   primaryPackagePurpose             type (APPLICATION: application,
#                                     LIBRARY: library, ARCHIVE and
#                                     INSTALL: file, ...)
#   versionInfo, supplier             version, supplier.name
#   checksums                         hashes
#   licenseConcluded (else declared)  licenses, one SPDX expression
#   copyrightText, sourceInfo         copyright, description
#   externalRefs purl / cpe23Type     purl / cpe
#   downloadLocation (a URL)          externalReferences, distribution
#   STATIC_LINK, DEPENDS_ON and
#   CONTAINS, A to B                  dependencies: A dependsOn B
#   BUILD_TOOL_OF, METAFILE_OF,       A's scope "excluded" (no part of
#   A to B                            what runs) and its property
#                                     spdx:relationship "TYPE B"
#   primaryPackagePurpose OTHER       type file (the build record)
#
# The serial number is the name-based UUID of the SPDX document's
# namespace, the time its creation time: the same SPDX document gives the
# same bytes. A relationship, purpose or checksum algorithm that this table
# does not map stops the release instead of being left out.
#
# Included by cmake/release.cmake; also runs on its own:
#   cmake -DSPDX=FILE.spdx.json -DOUTPUT=FILE.cdx.json -P cmake/release-cyclonedx.cmake
cmake_minimum_required(VERSION 3.25)

function(rmdx_cdx_string value out_var)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "\t" "\\t" value "${value}")
    string(REPLACE "\r" "\\r" value "${value}")
    string(REPLACE "\n" "\\n" value "${value}")
    set(${out_var} "\"${value}\"" PARENT_SCOPE)
endfunction()

# MEMBER of the JSON object OBJECT, or "" when it has none.
function(rmdx_cdx_member object member out_var)
    string(JSON value ERROR_VARIABLE missing GET "${object}" "${member}")
    if(missing)
        set(value "")
    endif()
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

# The members of an array member, as a CMake list of their JSON texts.
function(rmdx_cdx_items object member out_var)
    set(items "")
    string(JSON count ERROR_VARIABLE missing LENGTH "${object}" "${member}")
    if(NOT missing AND count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(index RANGE ${last})
            string(JSON item GET "${object}" "${member}" ${index})
            # A list element cannot hold a bare ';'.
            string(REPLACE ";" "\\;" item "${item}")
            list(APPEND items "${item}")
        endforeach()
    endif()
    set(${out_var} "${items}" PARENT_SCOPE)
endfunction()

# "Organization: NAME" (or Person:) as NAME.
function(rmdx_cdx_party value out_var)
    string(REGEX REPLACE "^(Organization|Person|Tool): *" "" value "${value}")
    set(${out_var} "${value}" PARENT_SCOPE)
endfunction()

# One SPDX package as a CycloneDX component, indented by INDENT.
function(rmdx_cdx_component spdx package indent out_var)
    rmdx_cdx_member("${package}" SPDXID id)
    rmdx_cdx_member("${package}" name name)
    rmdx_cdx_member("${package}" primaryPackagePurpose purpose)
    set(types_APPLICATION application)
    set(types_LIBRARY library)
    set(types_FRAMEWORK framework)
    set(types_ARCHIVE file)
    set(types_INSTALL file)
    set(types_FILE file)
    set(types_OTHER file)
    set(types_CONTAINER container)
    set(types_OPERATING-SYSTEM operating-system)
    set(types_DEVICE device)
    set(types_FIRMWARE firmware)
    if(NOT DEFINED types_${purpose})
        message(FATAL_ERROR "release: ${spdx}: ${id} has the purpose '${purpose}', which "
            "cmake/release-cyclonedx.cmake does not map to a CycloneDX component type")
    endif()
    set(i "${indent}  ")
    set(members "")
    rmdx_cdx_string("${id}" value)
    list(APPEND members "\"bom-ref\": ${value}" "\"type\": \"${types_${purpose}}\"")
    rmdx_cdx_member("${package}" supplier supplier)
    if(supplier MATCHES "^(Organization|Person): ")
        rmdx_cdx_party("${supplier}" supplier)
        rmdx_cdx_string("${supplier}" value)
        list(APPEND members "\"supplier\": { \"name\": ${value} }")
    endif()
    rmdx_cdx_string("${name}" value)
    list(APPEND members "\"name\": ${value}")
    # What built the binary, or describes its build: there, but not linked.
    string(MAKE_C_IDENTIFIER "${id}" key)
    if(DEFINED cdx_role_${key})
        list(APPEND members "\"scope\": \"excluded\"")
    endif()
    rmdx_cdx_member("${package}" versionInfo version)
    if(NOT version STREQUAL "")
        rmdx_cdx_string("${version}" value)
        list(APPEND members "\"version\": ${value}")
    endif()
    rmdx_cdx_member("${package}" sourceInfo source)
    if(NOT source STREQUAL "")
        rmdx_cdx_string("${source}" value)
        list(APPEND members "\"description\": ${value}")
    endif()

    rmdx_cdx_items("${package}" checksums sums)
    set(hashes "")
    foreach(sum IN LISTS sums)
        rmdx_cdx_member("${sum}" algorithm algorithm)
        rmdx_cdx_member("${sum}" checksumValue digest)
        if(algorithm MATCHES "^(SHA|SHA3-)(1|256|384|512)$")
            string(REGEX REPLACE "^SHA([0-9])" "SHA-\\1" algorithm "${algorithm}")
        elseif(NOT algorithm MATCHES "^(MD5|BLAKE2b-(256|384|512)|BLAKE3)$")
            message(FATAL_ERROR "release: ${spdx}: ${id} has a ${algorithm} checksum, which "
                "cmake/release-cyclonedx.cmake does not map to a CycloneDX hash")
        endif()
        list(APPEND hashes "{ \"alg\": \"${algorithm}\", \"content\": \"${digest}\" }")
    endforeach()
    if(hashes)
        list(JOIN hashes ", " hashes)
        list(APPEND members "\"hashes\": [ ${hashes} ]")
    endif()

    rmdx_cdx_member("${package}" licenseConcluded licence)
    set(acknowledgement concluded)
    if(licence MATCHES "^(NOASSERTION|NONE|)$")
        rmdx_cdx_member("${package}" licenseDeclared licence)
        set(acknowledgement declared)
    endif()
    if(NOT licence MATCHES "^(NOASSERTION|NONE|)$")
        rmdx_cdx_string("${licence}" value)
        list(APPEND members "\"licenses\": [ { \"expression\": ${value}, \"acknowledgement\": \"${acknowledgement}\" } ]")
    endif()
    rmdx_cdx_member("${package}" copyrightText copyright)
    if(NOT copyright MATCHES "^(NOASSERTION|NONE|)$")
        rmdx_cdx_string("${copyright}" value)
        list(APPEND members "\"copyright\": ${value}")
    endif()

    rmdx_cdx_items("${package}" externalRefs refs)
    foreach(ref IN LISTS refs)
        rmdx_cdx_member("${ref}" referenceType type)
        rmdx_cdx_member("${ref}" referenceLocator locator)
        rmdx_cdx_string("${locator}" value)
        if(type STREQUAL "purl")
            list(APPEND members "\"purl\": ${value}")
        elseif(type STREQUAL "cpe23Type")
            list(APPEND members "\"cpe\": ${value}")
        else()
            message(FATAL_ERROR "release: ${spdx}: ${id} has an external reference of the type '${type}', "
                "which cmake/release-cyclonedx.cmake does not map")
        endif()
    endforeach()
    rmdx_cdx_member("${package}" downloadLocation location)
    if(location MATCHES "^[a-z+]+://")
        rmdx_cdx_string("${location}" value)
        list(APPEND members "\"externalReferences\": [ { \"type\": \"distribution\", \"url\": ${value} } ]")
    endif()

    if(DEFINED cdx_role_${key})
        set(properties "")
        foreach(role IN LISTS cdx_role_${key})
            rmdx_cdx_string("${role}" value)
            list(APPEND properties "{ \"name\": \"spdx:relationship\", \"value\": ${value} }")
        endforeach()
        list(JOIN properties ", " properties)
        list(APPEND members "\"properties\": [ ${properties} ]")
    endif()

    list(JOIN members ",\n${i}" members)
    set(${out_var} "${indent}{\n${i}${members}\n${indent}}" PARENT_SCOPE)
endfunction()

function(rmdx_release_cyclonedx)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "SPDX;OUTPUT" "")
    file(READ "${arg_SPDX}" spdx)
    string(JSON version ERROR_VARIABLE error GET "${spdx}" spdxVersion)
    if(error OR NOT version STREQUAL "SPDX-2.3")
        message(FATAL_ERROR "release: ${arg_SPDX} is no SPDX 2.3 JSON document")
    endif()
    string(JSON namespace GET "${spdx}" documentNamespace)
    string(JSON created GET "${spdx}" creationInfo created)

    # The subject is what the document describes first; the relationships
    # become dependencies.
    rmdx_cdx_items("${spdx}" relationships relationships)
    set(subject "")
    set(dependency_refs "")
    foreach(relationship IN LISTS relationships)
        rmdx_cdx_member("${relationship}" spdxElementId from)
        rmdx_cdx_member("${relationship}" relationshipType type)
        rmdx_cdx_member("${relationship}" relatedSpdxElement to)
        if(type STREQUAL "DESCRIBES" AND from STREQUAL "SPDXRef-DOCUMENT")
            if(subject STREQUAL "")
                set(subject "${to}")
            endif()
        elseif(type MATCHES "^(STATIC_LINK|DEPENDS_ON|CONTAINS)$")
            string(MAKE_C_IDENTIFIER "${from}" key)
            if(NOT DEFINED depends_${key})
                list(APPEND dependency_refs "${from}")
                set(depends_${key} "")
            endif()
            rmdx_cdx_string("${to}" value)
            list(APPEND depends_${key} "${value}")
        elseif(type MATCHES "^(BUILD_TOOL_OF|METAFILE_OF)$")
            string(MAKE_C_IDENTIFIER "${from}" key)
            list(APPEND cdx_role_${key} "${type} ${to}")
        else()
            message(FATAL_ERROR "release: ${arg_SPDX}: the relationship ${from} ${type} ${to} "
                "has no mapping in cmake/release-cyclonedx.cmake")
        endif()
    endforeach()
    if(subject STREQUAL "")
        message(FATAL_ERROR "release: ${arg_SPDX} DESCRIBES nothing")
    endif()

    rmdx_cdx_items("${spdx}" packages packages)
    set(subject_json "")
    set(components "")
    set(refs "")
    foreach(package IN LISTS packages)
        rmdx_cdx_member("${package}" SPDXID id)
        list(APPEND refs "${id}")
        if(id STREQUAL subject)
            rmdx_cdx_component("${arg_SPDX}" "${package}" "    " subject_json)
            string(REGEX REPLACE "^    " "" subject_json "${subject_json}")
        else()
            rmdx_cdx_component("${arg_SPDX}" "${package}" "    " component)
            string(REPLACE ";" "\\;" component "${component}")
            list(APPEND components "${component}")
        endif()
    endforeach()
    if(subject_json STREQUAL "")
        message(FATAL_ERROR "release: ${arg_SPDX} describes ${subject}, which is no package of it")
    endif()
    list(JOIN components ",\n" components)

    # Every element of the dependency graph, those with no dependencies of
    # their own included.
    set(dependencies "")
    foreach(ref IN LISTS refs)
        rmdx_cdx_string("${ref}" ref_json)
        string(MAKE_C_IDENTIFIER "${ref}" key)
        if(DEFINED depends_${key})
            list(JOIN depends_${key} ", " on)
            list(APPEND dependencies "    { \"ref\": ${ref_json}, \"dependsOn\": [ ${on} ] }")
        else()
            list(APPEND dependencies "    { \"ref\": ${ref_json} }")
        endif()
    endforeach()
    foreach(ref IN LISTS dependency_refs)
        if(NOT ref IN_LIST refs)
            message(FATAL_ERROR "release: ${arg_SPDX}: a relationship names ${ref}, which is no package of it")
        endif()
    endforeach()
    list(JOIN dependencies ",\n" dependencies)

    # The tools and authors that made it, as the SPDX document names them.
    string(JSON creator_count LENGTH "${spdx}" creationInfo creators)
    set(tools "")
    set(authors "")
    math(EXPR last "${creator_count} - 1")
    foreach(index RANGE ${last})
        string(JSON creator GET "${spdx}" creationInfo creators ${index})
        rmdx_cdx_party("${creator}" party)
        rmdx_cdx_string("${party}" party)
        if(creator MATCHES "^Tool: ")
            list(APPEND tools "{ \"type\": \"application\", \"name\": ${party} }")
        else()
            list(APPEND authors "{ \"name\": ${party} }")
        endif()
    endforeach()
    list(JOIN tools ", " tools)
    list(JOIN authors ", " authors)

    string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "${namespace}" TYPE SHA1)
    file(WRITE "${arg_OUTPUT}" "{
  \"bomFormat\": \"CycloneDX\",
  \"specVersion\": \"1.6\",
  \"serialNumber\": \"urn:uuid:${serial}\",
  \"version\": 1,
  \"metadata\": {
    \"timestamp\": \"${created}\",
    \"tools\": { \"components\": [ ${tools} ] },
    \"authors\": [ ${authors} ],
    \"component\": ${subject_json}
  },
  \"components\": [
${components}
  ],
  \"dependencies\": [
${dependencies}
  ]
}
")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    rmdx_release_cyclonedx(SPDX "${SPDX}" OUTPUT "${OUTPUT}")
endif()
