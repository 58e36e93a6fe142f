#!/bin/sh
# Captures across Linux and Windows, and the Windows tap between two COM
# names, under Wine:
#
#   route   a capture made on Linux replayed by the native vr815-sim to
#           vr815-test.exe, whose COM31 Wine maps to one end of a serial
#           pair (socat), the way docs/captures.md takes the maker's build
#           through Linux CI;
#   windows the same capture replayed by vr815-sim.exe itself, hosting
#           vr815-test.exe over TCP;
#   tap     vr815-sim.exe relaying between COM34 (a pair's end; the harness
#           on the other, on Linux) and COM35 (a device's pseudo-terminal),
#           for the harness on a maker's library of our own whose every
#           frame carries XON, XOFF, CR, LF, NUL, 0x7F and 0xFF; its
#           capture, made on Windows, then replayed on Linux.
#
#   tap_and_replay_test.sh WINE_RUN PREFIX WINDOWS_BIN NATIVE_BUILD WORK_DIR
#
# WINDOWS_BIN holds vr815-test.exe and vr815-sim.exe with their DLLs;
# NATIVE_BUILD is a native build tree with vr815-sim, vr815-test,
# vr815-expected-report and the maker's library of our own
# (tests/support). Exit status 77 (skipped) without the native build or
# socat.
set -eu

if [ $# -ne 5 ]; then
  echo "usage: $0 WINE_RUN PREFIX WINDOWS_BIN NATIVE_BUILD WORK_DIR" >&2
  exit 2
fi
wine_run=$1
prefix=$2
bin=$3
native_build=$4
work=$5

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/lib/sim.sh"
. "$here/../../tools/lib/wine.sh"
. "$here/../support/checks.sh"

sim=$native_build/device_api/sim/vr815-sim
native_test=$native_build/test_app/vr815-test
expected_report=$native_build/tests/support/vr815-expected-report
foreign_test=$native_build/tests/support/vr815-test-foreign
foreign_device=$native_build/tests/support/vr815-foreign-device
for f in "$sim" "$native_test" "$expected_report" "$foreign_test" "$foreign_device"; do
  if [ ! -x "$f" ]; then
    echo "SKIP: no '$f' (build the default preset first, or set VR815_NATIVE_BUILD_DIR)"
    exit 77
  fi
done
if ! command -v socat >/dev/null 2>&1; then
  echo "SKIP: no socat for the serial pairs"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work"
cd "$work"

wine_env "$prefix"
mapped=
cleanup() {
  sim_stop_all
  if [ -n "$mapped" ]; then
    wine_unmap_ports COM31 COM34 COM35 || true
    wine_stop_server
  fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# run NAME INPUT PROGRAM [ARGS...]: output in NAME.out and NAME.err, status
# in NAME.rc; bounded so that a hanging call fails the test.
run() {
  name=$1
  input=$2
  shift 2
  set +e
  printf "$input" | timeout 90 "$@" >"$name.out" 2>"$name.err"
  echo $? >"$name.rc"
  set -e
}

expect_status() {  # NAME STATUS
  rc=$(cat "$1.rc")
  [ "$rc" = "$2" ] || fail "$1: exit status $rc, expected $2: $(cat "$1.err")"
}

# The port a report names.
reported_port() { tr -d '\r' <"$1.out" | sed -n 's/^Port=\(.*\), Baud=.*$/\1/p'; }

serial_pair "$work" route || exit 1
serial_pair "$work" tap || exit 1
sim_start "$foreign_device" . foreign-device || exit 1
foreign_port=$sim_port
mapped=yes
wine_map_ports "COM31=$work/route-b" "COM34=$work/tap-b" "COM35=$foreign_port" ||
  exit 1
wine_start_server

# The capture, made on Linux: the delay refused with 5.
run linux '\n' "$sim" --fail SET_DELAY=5 --record linux.cap --run "$native_test"
expect_status linux 0
check_report linux "$(reported_port linux)" --fail 5=5

# route: the native device replays it on a serial pair, vr815-test.exe on
# COM31 at the other end; the name the device appends comes after the baud
# rate, where the harness ignores it.
run route '\r\n' "$sim" --port "$work/route-a" --replay linux.cap \
  --run "$wine_run" "$prefix" "$bin/vr815-test.exe" COM31 115200
expect_status route 0
check_report route COM31 --fail 5=5

# windows: vr815-sim.exe replays it, on TCP, hosting vr815-test.exe.
run windows '\r\n' "$wine_run" "$prefix" "$bin/vr815-sim.exe" \
  --replay linux.cap --listen 127.0.0.1:0 --run "$bin/vr815-test.exe"
expect_status windows 0
check_report windows "$(reported_port windows)" --fail 5=5

# tap: vr815-sim.exe between COM34 and COM35, serving the harness on the
# maker's library of our own, which runs on Linux at the pair's other end.
sim_start "$wine_run" . tap-sim "$prefix" "$bin/vr815-sim.exe" \
  --port COM34 --tap COM35 --record windows.cap || exit 1
[ "$sim_port" = COM34 ] || fail "tap: vr815-sim.exe names '$sim_port', not COM34"
run tap '\n' "$foreign_test" "$work/tap-a"
expect_status tap 0
check_report tap "$work/tap-a"
grep -q '^device tap$' windows.cap || fail "tap: the capture is not the tap's"
grep -q '^line COM35$' windows.cap || fail "tap: the capture names no COM35"

# Back on Linux: the Windows capture answers the same harness, no device.
run back '\n' "$sim" --replay windows.cap --run "$foreign_test"
expect_status back 0
check_report back "$(reported_port back)"

finish
