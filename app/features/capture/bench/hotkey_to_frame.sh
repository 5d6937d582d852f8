#!/usr/bin/env bash
# Hotkey to the overlay's presented first frame with the real host, on a private Xvfb of the
# given size: ten captures (after one warm-up), each ended with Escape; prints the controller's
# split (settle, grab, first frame, present) per capture and the medians, then the first capture
# after start (the warm-up) on its own.
# Usage: hotkey_to_frame.sh WIDTHxHEIGHT [build dir]
set -euo pipefail
size="${1:-1920x1080}"
build="${2:-$(cd "$(dirname "$0")/../../../.." && pwd)/build}"
source "$(dirname "$0")/host_bench_session.sh"
bench_desktop "$size" hotkey
sleep 1
bench_host "$build"
sleep 1
for i in $(seq 11); do
  xdotool key ctrl+0
  for _ in $(seq 50); do [ "$(grep -c 'presented:' "$work/app.log")" -ge "$i" ] && break; sleep 0.1; done
  sleep 0.3
  xdotool key Escape
  sleep 0.5
done
grep 'presented:' "$work/app.log" | tail -n 10 | tee "$work/runs.txt"
python3 - "$work/runs.txt" "$size" <<'PY'
import re, statistics, sys
rows = [list(map(float, re.findall(r"([\d.]+) ms", line))) for line in open(sys.argv[1])]
settle, grab, first, shown = (statistics.median(c) for c in zip(*rows))
print(f"{sys.argv[2]}: median of {len(rows)}: settle {settle:.1f} ms, grab {grab - settle:.1f} ms, "
      f"first frame {first - grab:.1f} ms, present {shown - first:.1f} ms, total {shown:.1f} ms")
PY
echo "first capture after start: $(grep -m1 'presented:' "$work/app.log" | sed 's/.*presented: //')"
