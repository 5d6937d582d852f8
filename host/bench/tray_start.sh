#!/usr/bin/env bash
# Start to the tray icon of the real host beside a trivial Qt tray program, in turns on one private
# Xvfb whose tray is tray_start_probe: start to dock request and to the icon's first painted pixel
# as min / median / max, the paired ratio, and the load. One unmeasured start of each comes first.
# Usage: tray_start.sh [rounds] [build dir]   (TOOLS: where the probe and the trivial program are,
# by default the build's bin folder, so an older build can be measured with the tools of a newer;
# BASELINE: another build folder whose host starts in the same rounds, before the trivial program)
set -euo pipefail
rounds="${1:-15}"
build="${2:-$(cd "$(dirname "$0")/../.." && pwd)/build}"
tools="${TOOLS:-$build/bin}"
source "$(dirname "$0")/../../app/features/capture/bench/host_bench_session.sh"
bench_desktop 1920x1080 tray
mkdir -p "$work/runtime" "$work/config" "$work/data"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" TOLVANE_TEST_INSTANCE=1
sleep 1
programs=("$build/bin/tolvane_app")
[ -n "${BASELINE:-}" ] && programs+=("$BASELINE/bin/tolvane_app")
programs+=("$tools/trivial_tray")
"$tools/tray_start_probe" 1 "${programs[@]}" >/dev/null
"$tools/tray_start_probe" "$rounds" "${programs[@]}"
