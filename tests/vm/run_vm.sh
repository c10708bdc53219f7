#!/bin/sh
# Boots the arm64 test machine once and runs one test command in it.
#
#   run_vm.sh KERNEL CPU WORK_DIR SECONDS INIT FILE... -- COMMAND...
#
# KERNEL is the image that fetch_kernel.sh took from a Debian arm64 kernel
# package, CPU the processor qemu emulates; INIT and the FILEs, which land
# in /lane, make the initramfs. The command runs as root under INIT, with its output on
# the serial console, copied to the terminal and to WORK_DIR/console.log.
#
# The run passes only when the init reports that the command ended with
# status 0 AND qemu ends with status 0, which the init sets through
# semihosting: a kernel panic or a guest that stops talking leaves qemu's
# status at 0 but the report missing. The whole boot is bounded by SECONDS.
set -u

usage="usage: run_vm.sh KERNEL CPU WORK_DIR SECONDS INIT FILE... -- COMMAND..."
[ $# -ge 7 ] || { echo "$usage" >&2; exit 2; }
kernel=$1
cpu=$2
work=$3
seconds=$4
init=$5
shift 5
files=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    files="$files $1"
    shift
done
[ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
shift

here=$(dirname "$0")
command -v qemu-system-aarch64 >/dev/null ||
    { echo "vm lane: qemu-system-aarch64 not found (Debian package qemu-system-arm)" >&2; exit 1; }
command -v cpio >/dev/null ||
    { echo "vm lane: cpio not found (Debian package cpio)" >&2; exit 1; }
[ -s "$kernel" ] ||
    { echo "vm lane: no kernel image at $kernel (fetched by fetch_kernel.sh)" >&2; exit 1; }

mkdir -p "$work"
initramfs="$work/initramfs.cpio"
log="$work/console.log"
# shellcheck disable=SC2086 # the file list is split on purpose
sh "$here/make_initramfs.sh" "$initramfs" "$init" $files || exit 1

# Arguments after "--" on the kernel command line become init's arguments.
# The init calls semihosting from user space, which qemu allows only with
# userspace=on.
timeout -k 5 "$seconds" qemu-system-aarch64 \
    -machine virt -cpu "$cpu" -m 512 -smp 1 \
    -nographic -no-reboot -nic none \
    -semihosting-config enable=on,target=native,userspace=on \
    -kernel "$kernel" -initrd "$initramfs" \
    -append "console=ttyAMA0 quiet panic=-1 rdinit=/init -- $*" \
    </dev/null >"$log" 2>&1
qemu_status=$?
cat "$log"

if ! grep -q '^vm init: done' "$log" && { [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; }; then
    echo "vm lane: FAILED, the machine did not finish within $seconds s" >&2
    exit 1
fi
if ! grep -q '^vm init: done, status 0[^0-9]*$' "$log"; then
    echo "vm lane: FAILED, no report of a successful test command from the machine (qemu status $qemu_status)" >&2
    exit 1
fi
if [ "$qemu_status" -ne 0 ]; then
    echo "vm lane: FAILED, qemu ended with status $qemu_status" >&2
    exit 1
fi
echo "vm lane: passed"
