#!/bin/sh
# Boots a test machine once and runs one test command in it.
#
#   run_vm.sh ARCH CPU KERNEL_RECORD STRACE_RECORD QEMU_RECORD WORK_DIR SECONDS INIT FILE... -- COMMAND...
#
# ARCH is a name of tables/architectures.txt, whose row gives the qemu
# program, its machine, the console and how the guest's status comes back;
# CPU is the processor qemu emulates. KERNEL_RECORD and STRACE_RECORD are
# the files in which fetch_kernel.sh and fetch_strace.sh (the lane's CTest
# fixtures) recorded the kernel image and the strace tree they fetched into
# the test cache; a board's device tree lies beside the image as IMAGE.dtb.
# QEMU_RECORD is "-", or the file in which fetch_qemu.sh recorded the
# newer qemu it unpacked ("-" in it: the machine's own will do).
# INIT and the FILEs, which land in /lane, make the initramfs with strace
# and its libraries. The command runs as root under INIT, with its output
# on the serial console, copied to the terminal and to WORK_DIR/console.log.
#
# The run passes only when the init reports that the command ended with
# status 0 AND qemu ends with the status that the init handed it: through
# semihosting (Arm, RISC-V, MIPS), the isa-debug-exit port (x86), or, where
# the guest has no way to the emulator (POWER, IBM Z), a power-off for 0
# and the kernel's panic (qemu status 1) for a failure. A kernel panic or a
# guest that stops talking leaves the report missing. Any FAIL line of the
# driver on the console fails the run too, whatever follows it, and so
# does a console without one case passed ("ok ..."). The one
# boot is bounded by SECONDS; nothing boots it again.
set -u

usage="usage: run_vm.sh ARCH CPU KERNEL_RECORD STRACE_RECORD QEMU_RECORD WORK_DIR SECONDS INIT FILE... -- COMMAND..."
[ $# -ge 10 ] || { echo "$usage" >&2; exit 2; }
arch=$1
cpu=$2
kernel_record=$3
strace_record=$4
qemu_record=$5
work=$6
seconds=$7
init=$8
shift 8
# The files, one a line: a path may hold a blank.
files=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    files="$files$1
"
    shift
done
[ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
shift

here=$(dirname "$0")
# shellcheck disable=SC2034 # read by architectures.sh
architecture_table="$here/../../tables/architectures.txt"
# shellcheck source=lib/architectures.sh
. "$here/../../lib/architectures.sh"
# shellcheck disable=SC2034 # read by limits.sh
limits_table="$here/../../tables/limits.txt"
# shellcheck source=lib/limits.sh
. "$here/../../lib/limits.sh"
qemu=$(architecture "$arch" system) || exit 2
machine=$(architecture "$arch" machine) || exit 2
console=$(architecture "$arch" console) || exit 2
report=$(architecture "$arch" report) || exit 2

kernel=$(cat "$kernel_record" 2>/dev/null || true)
if [ ! -s "$kernel" ]; then
    echo "vm lane: no kernel recorded in $kernel_record (the fixture vm.kernel.* fetches it)" >&2
    exit 1
fi
tree=$(cat "$strace_record" 2>/dev/null || true)
if [ ! -x "$tree/bin/strace" ]; then
    echo "vm lane: no strace tree recorded in $strace_record (the fixture vm.strace fetches it)" >&2
    exit 1
fi
options=""
qemu_root=-
if [ "$qemu_record" != - ]; then
    qemu_root=$(cat "$qemu_record" 2>/dev/null) ||
        { echo "vm lane: no qemu recorded in $qemu_record (the fixture vm.qemu fetches it)" >&2; exit 1; }
fi
if [ "$qemu_root" != - ]; then
    # The unpacked build takes its modules and firmware from its own root
    # (fetch_qemu.sh made the root its bundle), never the machine's.
    qemu="$qemu_root/usr/bin/$qemu"
fi
command -v "$qemu" >/dev/null ||
    { echo "vm lane: $qemu not found (lib/packages.sh names its Debian package)" >&2; exit 1; }
command -v cpio >/dev/null ||
    { echo "vm lane: cpio not found (Debian package cpio)" >&2; exit 1; }

mkdir -p "$work"
initramfs="$work/initramfs.cpio"
log="$work/console.log"
# The tree is read under its lock, shared, so that a refresh of it waits;
# the wait is the one every holder of a cache entry is granted.
wait_seconds=$(limit cache_lock_seconds) && grace_seconds=$(limit kill_grace_seconds) || exit 2
(
    flock -w "$wait_seconds" -s 9 ||
        { echo "vm lane: FAILED, the strace tree $tree stayed locked by its refresh for over $wait_seconds s" >&2; exit 1; }
    set -f
    IFS='
'
    # shellcheck disable=SC2086 # one file a line, split on purpose
    set -- $files
    sh "$here/make_initramfs.sh" "$initramfs" "$tree" "$init" "$@"
) 9<"$(dirname "$tree")/.lock" || exit 1

case "$machine" in
pseries)
    # TCG has none of the speculation mitigations a POWER9 offers; saying
    # so keeps qemu from refusing to start.
    machine="$machine,cap-cfpc=broken,cap-sbbc=broken,cap-ibs=broken,cap-ccf-assist=off" ;;
raspi*)
    # Linux sets the board's system timer to the counter it has just read
    # plus a delay (15 us at least), and the timer fires when the counter
    # equals it. qemu's counter follows the host's clock, so a host that
    # takes the emulator off the processor between that read and write lets
    # the counter pass, and the guest sleeps until the 32-bit counter comes
    # round again (71 minutes). Counted in instructions (16 ns each), the
    # guest's time stands still while qemu is not running. shift=0 cures it
    # too, but slows the guest's clock so far that the driver's deadline
    # for a case inside the guest outlasts the boot's bound; a newer qemu
    # alone does not.
    options="$options -icount shift=4" ;;
esac
options="$options -machine $machine"
panic=-1
case "$report" in
semihosting)
    # The init calls semihosting from user space, which qemu allows only
    # with userspace=on.
    options="$options -semihosting-config enable=on,target=native,userspace=on" ;;
port)
    # TCG: the kernels are booted the same on any host, with or without KVM.
    options="$options -accel tcg -device isa-debug-exit,iobase=0xf4,iosize=0x01" ;;
panic)
    # With panic=0 the kernel tells the machine of its panic (POWER's
    # os-term call, IBM Z's disabled wait) instead of rebooting, and qemu
    # ends with status 1.
    options="$options -action panic=exit-failure"
    panic=0 ;;
esac
if [ -e "$kernel.dtb" ]; then
    # The Raspberry Pi's watchdog driver oopses on qemu's model of the
    # board: its node is switched off in a copy of the device tree.
    if ! cp "$kernel.dtb" "$work/board.dtb" ||
        ! fdtput -t s "$work/board.dtb" /soc/watchdog@7e100000 status disabled; then
        echo "vm lane: cannot edit the device tree $kernel.dtb (fdtput, Debian package device-tree-compiler)" >&2
        exit 1
    fi
    options="$options -dtb $work/board.dtb"
fi

# Arguments after "--" on the kernel command line become init's arguments.
# One boot decides: nothing the lane checks can hang a guest (a case that
# never ends meets the driver's own deadline inside it, fails, and the boot
# goes on), so a machine that stops answering has failed like any case.
started=$(date +%s)
# shellcheck disable=SC2086 # the machine's options are split on purpose
timeout -k "$grace_seconds" "$seconds" "$qemu" $options -cpu "$cpu" -m 512 -smp 1 \
    -nographic -no-reboot -nic none \
    -kernel "$kernel" -initrd "$initramfs" \
    -append "console=$console quiet panic=$panic rdinit=/init -- $*" \
    </dev/null >"$log" 2>&1
qemu_status=$?
cat "$log"

# A case that failed fails the boot, whatever the machine said after it.
failed=$(grep -c '^FAIL' "$log")
failures=
if [ "$failed" -gt 0 ]; then
    failures="$failed failed case(s), the first: $(grep '^FAIL' "$log" | head -n 1)"
fi
if ! grep -q '^vm init: done' "$log" && { [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; }; then
    last=$(grep '^ok\|^FAIL' "$log" | tail -n 1)
    echo "vm lane: FAILED, the machine did not finish within $seconds s; its last case: ${last:-none}${failures:+; $failures}" >&2
    exit 1
fi
# The status as the guest handed it: isa-debug-exit ends qemu with
# (value << 1) | 1, so an even status there never came from the guest; a
# panic says only that the guest failed.
guest_status=$qemu_status
case "$report" in
port)
    if [ $((qemu_status % 2)) -eq 1 ]; then
        guest_status=$(((qemu_status - 1) / 2))
    else
        guest_status="none"
    fi
    ;;
panic)
    [ "$qemu_status" -eq 0 ] || guest_status="a failure"
    ;;
esac
echo "vm lane: $arch $(cat "$kernel.taken" 2>/dev/null || basename "$kernel"): the machine handed qemu status $guest_status (qemu status $qemu_status) after $(($(date +%s) - started)) s"
if [ "$failed" -gt 0 ]; then
    echo "vm lane: FAILED, $failures" >&2
    exit 1
fi
# A boot that ran no case has shown nothing, however well it ended.
if ! grep -q '^ok ' "$log"; then
    echo "vm lane: FAILED, the machine ran no case (no line 'ok ...' on its console)" >&2
    exit 1
fi
if ! grep -q '^vm init: done, status 0[^0-9]*$' "$log"; then
    echo "vm lane: FAILED, no report of a successful test command from the machine" >&2
    exit 1
fi
if [ "$guest_status" != 0 ]; then
    echo "vm lane: FAILED, the status through qemu is $guest_status, not 0" >&2
    exit 1
fi
echo "vm lane: passed"
