# The name a package system gives each of the project's architectures:
# Debian's (the .deb's Architecture, dpkg --print-architecture) and rpm's
# (the .rpm's arch, as in rpm's own rpmrc), from the table of the
# architectures, tables/architectures.txt; every release step asks here.
include("${CMAKE_CURRENT_LIST_DIR}/architectures.cmake")
function(rmdx_release_arch_names arch deb_var rpm_var)
    rmdx_architecture("${arch}" row)
    set(${deb_var} "${row_debian}" PARENT_SCOPE)
    set(${rpm_var} "${row_rpm}" PARENT_SCOPE)
endfunction()

# On its own, for the tests: prints "DEBIAN RPM" for -DARCH=arch.
#   cmake -DARCH=armhf -P cmake/release-arch-names.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    rmdx_release_arch_names("${ARCH}" deb rpm)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${deb} ${rpm}")
endif()
