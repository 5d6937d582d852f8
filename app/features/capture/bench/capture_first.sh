#!/usr/bin/env bash
# The captures a user meets most, from outside the host (capture_road_probe), on a private Xvfb of
# the given size over a busy desktop, in one run: the first capture after a start (the host started
# anew for each, two seconds before the hotkey), captures back to back, and captures after a quiet
# period (QUIET seconds, default 27: past the host's 20 s, when the warm memory of a desktop larger
# than 1920 x 1200 has gone back; a smaller one's stays).
# Hotkey to the first painted frame as min / median / max, with the load; the host's own splits.
# Usage: capture_first.sh WIDTHxHEIGHT [rounds] [build dir]   (PROBE: another capture_road_probe)
set -euo pipefail
size="${1:-1920x1080}"
rounds="${2:-8}"
build="${3:-$(cd "$(dirname "$0")/../../../.." && pwd)/build}"
quiet="${QUIET:-27}"
source "$(dirname "$0")/host_bench_session.sh"
bench_desktop "$size" first
bench_busy_desktop "$size"
sleep 1
probe="${PROBE:-$build/bin/capture_road_probe}"
# The host's splits of the captures since `mark` was set.
splits() { tail -n +"$((mark + 1))" "$work/app.log" | grep -a "presented:" | sed "s/.*presented: /  /" || true; }
mark=0

echo "== $size: first capture after a start ($rounds starts)"
: >"$work/first.txt"
for i in $(seq "$rounds"); do
  bench_host "$build"
  sleep 2
  "$probe" 1 4 0 "$work/first.txt" >/dev/null
  splits
  kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true
  sleep 1
done
python3 - "$work/first.txt" <<'PY'
import sys
v = sorted(float(l) for l in open(sys.argv[1]) if l.strip())
print(f"{'hotkey to first painted frame':<30} min {v[0]:7.1f}  median {v[len(v)//2]:7.1f}  max {v[-1]:7.1f} ms  ({len(v)})" if v else "no sample")
PY

echo "== $size: back to back ($rounds captures)"
bench_host "$build"
sleep 2
"$probe" "$rounds" 4 0 | grep -v "^selection\|^Enter"
splits
echo "== $size: after $quiet s quiet ($rounds captures)"
mark=$(wc -l <"$work/app.log")
sleep "$quiet"
"$probe" "$rounds" 4 "$quiet" | grep -v "^selection\|^Enter"
splits
