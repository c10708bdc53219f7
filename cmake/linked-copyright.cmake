# The copyright file of a package whose usr/bin/rmdx is the binary of a
# build tree, in Debian's machine-readable format (rmdx_copyright_file of
# cmake/release-licences.cmake): rmdx's own licence and that of every
# library the link put into the binary, with their holders, as the
# tree's linked-libraries.txt and linked-members.txt give them. A
# distribution's package build writes its binary package's copyright with
# it (packaging/debian/rules):
#
#   cmake -DBUILD=TREE -DOUTPUT=FILE -P cmake/linked-copyright.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/release-licences.cmake")
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT BUILD OR NOT OUTPUT)
    message(FATAL_ERROR "usage: cmake -DBUILD=TREE -DOUTPUT=FILE -P cmake/linked-copyright.cmake")
endif()
rmdx_read_linked_libraries("${BUILD}/linked-libraries.txt" libraries)
rmdx_copyright_file(SOURCE_DIR "${source_dir}" LIBRARIES ${libraries}
    MEMBERS "${BUILD}/linked-members.txt" OUTPUT "${OUTPUT}")
