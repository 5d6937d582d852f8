#!/usr/bin/env bash
# The capture's road from outside the host (capture_road_probe), on a private Xvfb of the given
# size over a busy desktop: hotkey to the first painted frame, selection drag frame to pixel, Enter
# to the clipboard owned and to its PNG read, as min / median / max, with the load average.
# Usage: capture_road.sh WIDTHxHEIGHT [captures] [build dir] [seconds between captures]
set -euo pipefail
size="${1:-1920x1080}"
captures="${2:-8}"
build="${3:-$(cd "$(dirname "$0")/../../../.." && pwd)/build}"
source "$(dirname "$0")/host_bench_session.sh"
bench_busy_host "$size" road "$build"
"$build/bin/capture_road_probe" "$captures" 20 "${4:-0}"
echo "host splits (settled, grabbed, first frame, shown from the start):"; grep "presented:" "$work/app.log" | sed "s/.*presented: /  /"
