# The name a package system gives each of the project's architectures:
# Debian's (the .deb's Architecture, dpkg --print-architecture) and rpm's
# (the .rpm's arch, as in rpm's own rpmrc). The one place that knows
# them; every release step asks here.
function(rmdx_release_arch_names arch deb_var rpm_var)
    # arch         Debian   rpm
    set(names
        "x86_64      amd64    x86_64"
        "aarch64     arm64    aarch64"
        "armhf       armhf    armv7hl"
        "armel       armel    armv5tel"
        "i386        i386     i686"
        "ppc64el     ppc64el  ppc64le"
        "ppc64le     ppc64el  ppc64le"
        "s390x       s390x    s390x"
        "mips64el    mips64el mips64el"
        "riscv64     riscv64  riscv64")
    foreach(row IN LISTS names)
        string(REGEX MATCHALL "[^ ]+" fields "${row}")
        list(GET fields 0 name)
        if(name STREQUAL arch)
            list(GET fields 1 deb)
            list(GET fields 2 rpm)
            set(${deb_var} "${deb}" PARENT_SCOPE)
            set(${rpm_var} "${rpm}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "release: no Debian and rpm names for the architecture '${arch}' "
        "(cmake/release-arch-names.cmake)")
endfunction()

# On its own, for the tests: prints "DEBIAN RPM" for -DARCH=arch.
#   cmake -DARCH=armhf -P cmake/release-arch-names.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    rmdx_release_arch_names("${ARCH}" deb rpm)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${deb} ${rpm}")
endif()
