#!/usr/bin/env bash
# Hotkey to the overlay's presented first frame with the real host, on a private Xvfb of the
# given size: ten captures (after one warm-up), each ended with Escape; prints the controller's
# split (settle, grab, first frame, present) per capture and the medians.
# Usage: hotkey_to_frame.sh WIDTHxHEIGHT [build dir]
set -euo pipefail
size="${1:-1920x1080}"
build="${2:-$(cd "$(dirname "$0")/../../../.." && pwd)/build}"
work="$(mktemp -d /tmp/tolvane-hotkey-bench.XXXXXX)"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 "${size}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 display <&"$fd"
export DISPLAY=":$display"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1
mkdir -p "$work/runtime" "$work/config" "$work/data"
chmod 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" TOLVANE_TEST_INSTANCE=1 \
  "$build/bin/tolvane_app" >"$work/app.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "method=registerGlobalHotkey" "$work/runtime/tolvane/tmp/tolvane-native-trace.log" 2>/dev/null && break; sleep 0.1; done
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
