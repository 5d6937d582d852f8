#!/usr/bin/env bash
# Resident memory of the real host before and after captures, on a private Xvfb of the given size:
# idle, then CAPTURES captures (default 10: a drag and Enter, the last one ended with Escape), then
# two seconds and QUIET seconds (default 60) after the last one, when what was kept warm for the
# next capture has gone back. Prints RSS with its anonymous, file and shared parts, and the largest
# mappings that grew, so a regression shows where the memory stayed.
# IDLE_WAIT: seconds after the start before idle is read (default 3); past the host's quiet period
# (25), what the start keeps warm for a first capture has gone back and idle is the resting state.
# Usage: capture_memory.sh WIDTHxHEIGHT [build dir]
set -euo pipefail
size="${1:-3840x2160}"
build="${2:-$(cd "$(dirname "$0")/../../../.." && pwd)/build}"
source "$(dirname "$0")/host_bench_session.sh"
bench_desktop "$size" memory
sleep 1
bench_host "$build"
sleep "${IDLE_WAIT:-3}"
python3 - "$app" "$size" "$work" <<'PY'
import os, re, subprocess, sys, time
pid, size, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
width, height = map(int, size.split("x"))
log = os.path.join(work, "app.log")
def status_mb(field):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(field): return int(line.split()[1]) / 1024
def summary():
    return f"RSS {status_mb('VmRSS:'):.0f} MB (" + ", ".join(
        f"{f[3:-1].lower()} {status_mb(f):.0f}" for f in ("RssAnon:", "RssFile:", "RssShmem:")) + ")"
def mappings():
    rows, name = {}, None
    for line in open(f"/proc/{pid}/smaps"):
        if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
            parts = line.split(maxsplit=5)
            name = f"{parts[0]} {parts[5].strip() if len(parts) > 5 else '[anon]'}"
        elif line.startswith("Rss:"):
            rows[name] = int(line.split()[1]) / 1024
    return rows
def presented(): return len(re.findall(r"presented: ", open(log).read()))
def xdo(*args): subprocess.run(["xdotool", *args], check=True)
idle, idle_maps = summary(), mappings()
captures = int(os.environ.get("CAPTURES", "10"))
sel = (min(1920, width - 1), min(1080, height - 1))
for i in range(captures):
    before = presented()
    xdo("key", "ctrl+0")
    deadline = time.monotonic() + 10
    while presented() <= before and time.monotonic() < deadline: time.sleep(0.02)
    time.sleep(0.4)
    if i + 1 < captures:
        xdo("mousemove", "0", "0"); xdo("mousedown", "1")
        for k in range(1, 5): xdo("mousemove", str(sel[0] * k // 4), str(sel[1] * k // 4)); time.sleep(0.03)
        xdo("mouseup", "1"); time.sleep(0.3)
        xdo("key", "Return")
    else:
        xdo("key", "Escape")
    time.sleep(1.0)
print(f"{size}: idle {idle}")
quiet = int(os.environ.get("QUIET", "60"))
for wait in (2, quiet):
    time.sleep(wait if wait == 2 else wait - 2)
    after, after_maps = summary(), mappings()
    print(f"{size}: {wait} s after the last of {captures} captures {after}")
    grown = sorted(((after_maps[k] - idle_maps.get(k, 0), k) for k in after_maps), reverse=True)[:8]
    for mb, name in grown:
        if mb >= 1: print(f"  +{mb:6.1f} MB  {name}")
PY
