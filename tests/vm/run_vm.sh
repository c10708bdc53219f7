#!/bin/sh
# Boots a test machine once and runs one test command in it.
#
#   run_vm.sh ARCH CPU SUITE KERNEL_PACKAGE WORK_DIR SECONDS INIT FILE... -- COMMAND...
#
# ARCH is the machine (aarch64, armhf, x86_64 or i386) and CPU the
# processor qemu emulates. The kernel is KERNEL_PACKAGE (a Debian
# metapackage) of SUITE, and strace comes from the machine's own suite,
# both fetched into the test cache by fetch_kernel.sh and fetch_strace.sh
# (at once when the cache holds them). INIT and the FILEs, which land in
# /lane, make the initramfs with strace and its libraries. The command runs
# as root under INIT, with its output on the serial console, copied to the
# terminal and to WORK_DIR/console.log.
#
# The run passes only when the init reports that the command ended with
# status 0 AND qemu ends with the status that the init handed it (through
# semihosting on Arm, the isa-debug-exit port on x86): a kernel panic or a
# guest that stops talking leaves qemu's status at 0 but the report
# missing. The whole boot is bounded by SECONDS.
set -u

usage="usage: run_vm.sh ARCH CPU SUITE KERNEL_PACKAGE WORK_DIR SECONDS INIT FILE... -- COMMAND..."
[ $# -ge 9 ] || { echo "$usage" >&2; exit 2; }
arch=$1
cpu=$2
suite=$3
kernel_package=$4
work=$5
seconds=$6
init=$7
shift 7
files=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    files="$files $1"
    shift
done
[ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
shift

# The console device, the qemu program and its machine, and how the
# guest's status comes back, for each machine.
case "$arch" in
aarch64 | armhf)
    [ "$arch" = aarch64 ] && qemu=qemu-system-aarch64 debian_arch=arm64 || qemu=qemu-system-arm debian_arch=armhf
    console=ttyAMA0
    # The init calls semihosting from user space, which qemu allows only
    # with userspace=on.
    machine="-machine virt -semihosting-config enable=on,target=native,userspace=on"
    ;;
x86_64 | i386)
    [ "$arch" = x86_64 ] && qemu=qemu-system-x86_64 debian_arch=amd64 || qemu=qemu-system-i386 debian_arch=i386
    console=ttyS0
    # TCG: the kernels are booted the same on any host, with or without KVM.
    machine="-machine pc -accel tcg -device isa-debug-exit,iobase=0xf4,iosize=0x01"
    ;;
*)
    echo "vm lane: no test machine for $arch" >&2
    exit 2
    ;;
esac

here=$(dirname "$0")
command -v "$qemu" >/dev/null ||
    { echo "vm lane: $qemu not found (Debian package qemu-system-arm or qemu-system-x86)" >&2; exit 1; }
command -v cpio >/dev/null ||
    { echo "vm lane: cpio not found (Debian package cpio)" >&2; exit 1; }
kernel=$(sh "$here/fetch_kernel.sh" "$suite" "$debian_arch" "$kernel_package") || exit 1
tree=$(sh "$here/fetch_strace.sh" "$debian_arch") || exit 1

mkdir -p "$work"
initramfs="$work/initramfs.cpio"
log="$work/console.log"
# shellcheck disable=SC2086 # the file list is split on purpose
# The tree is read under its lock, shared, so that a refresh of it waits.
(flock -s 9 && sh "$here/make_initramfs.sh" "$initramfs" "$tree" "$init" $files) 9<"$(dirname "$tree")/.lock" || exit 1

# Arguments after "--" on the kernel command line become init's arguments.
started=$(date +%s)
# shellcheck disable=SC2086 # the machine's options are split on purpose
timeout -k 5 "$seconds" "$qemu" $machine -cpu "$cpu" -m 512 -smp 1 \
    -nographic -no-reboot -nic none \
    -kernel "$kernel" -initrd "$initramfs" \
    -append "console=$console quiet panic=-1 rdinit=/init -- $*" \
    </dev/null >"$log" 2>&1
qemu_status=$?
cat "$log"

if ! grep -q '^vm init: done' "$log" && { [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; }; then
    echo "vm lane: FAILED, the machine did not finish within $seconds s" >&2
    exit 1
fi
# The status as the guest handed it: isa-debug-exit ends qemu with
# (value << 1) | 1, so an even status there never came from the guest.
guest_status=$qemu_status
case "$arch" in
x86_64 | i386)
    if [ $((qemu_status % 2)) -eq 1 ]; then
        guest_status=$(((qemu_status - 1) / 2))
    else
        guest_status="none"
    fi
    ;;
esac
echo "vm lane: $arch $suite $kernel_package: the machine handed qemu status $guest_status (qemu status $qemu_status) after $(($(date +%s) - started)) s"
if ! grep -q '^vm init: done, status 0[^0-9]*$' "$log"; then
    echo "vm lane: FAILED, no report of a successful test command from the machine" >&2
    exit 1
fi
if [ "$guest_status" != 0 ]; then
    echo "vm lane: FAILED, the status through qemu is $guest_status, not 0" >&2
    exit 1
fi
echo "vm lane: passed"
