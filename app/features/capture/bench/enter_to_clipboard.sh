#!/usr/bin/env bash
# Enter to the clipboard with the real host, on a private Xvfb of the given size: ten captures of a
# 1920 x 1080 selection (or the whole desktop when smaller), each confirmed with Enter. Prints, as
# medians, the time from Enter until the clipboard offers the PNG and until the overlay is off the
# screen, the clipboard PNG's size, the first capture's start against the later ones, and the
# host's resident memory when idle before the captures and two seconds after the last one.
# Usage: enter_to_clipboard.sh WIDTHxHEIGHT [build dir]
set -euo pipefail
size="${1:-3840x2160}"
build="${2:-$(cd "$(dirname "$0")/../../../.." && pwd)/build}"
source "$(dirname "$0")/host_bench_session.sh"
bench_busy_host "$size" enter "$build"
python3 - "$app" "$size" "$work" <<'PY'
import os, re, statistics, subprocess, sys, time
pid, size, work = int(sys.argv[1]), sys.argv[2], sys.argv[3]
width, height = map(int, size.split("x"))
log = os.path.join(work, "app.log")
def rss_mb(field="VmRSS:"):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith(field): return int(line.split()[1]) / 1024
def presented():
    return [float(x) for x in re.findall(r"presented: .* shown ([\d.]+) ms", open(log).read())]
def overlay_up():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True).stdout
    for wid in out.split():
        g = subprocess.run(["xdotool", "getwindowgeometry", wid], capture_output=True, text=True).stdout
        if f"{width}x{height}" in g: return True
    return False
def clipboard_png():
    r = subprocess.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"], capture_output=True, text=True, timeout=5)
    return "image/png" in r.stdout
def xdo(*args): subprocess.run(["xdotool", *args], check=True)
idle = rss_mb()
to_clip, to_gone = [], []
sel = (min(1920, width - 1), min(1080, height - 1))
for i in range(int(os.environ.get("CAPTURES", "10"))):
    subprocess.run(["xclip", "-selection", "clipboard"], input=b"x", check=True)
    before = len(presented())
    xdo("key", "ctrl+0")
    while len(presented()) <= before: time.sleep(0.01)
    time.sleep(0.4)
    xdo("mousemove", "0", "0"); xdo("mousedown", "1")
    for k in range(1, 5): xdo("mousemove", str(sel[0] * k // 4), str(sel[1] * k // 4)); time.sleep(0.03)
    xdo("mouseup", "1"); time.sleep(0.3)
    start = time.monotonic(); xdo("key", "Return")
    clip = gone = None
    while clip is None or gone is None:
        now = time.monotonic() - start
        if clip is None and clipboard_png(): clip = now
        if gone is None and not overlay_up(): gone = now
        if now > 10: break
    to_clip.append((clip or 10) * 1000); to_gone.append((gone or 10) * 1000)
    time.sleep(0.6)
png = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], capture_output=True).stdout
time.sleep(2)
after = rss_mb()
parts = ", ".join(f"{f[3:-1].lower()} {rss_mb(f):.0f}" for f in ("RssAnon:", "RssFile:", "RssShmem:"))
shown = presented()
session = os.path.join(work, "runtime/tolvane/tmp/tolvane-session")
crops = sum(os.path.getsize(os.path.join(session, f)) for f in os.listdir(session)) if os.path.isdir(session) else 0
print(f"{size}: Enter to clipboard PNG {statistics.median(to_clip):.0f} ms, overlay gone {statistics.median(to_gone):.0f} ms "
      f"(medians of {len(to_clip)}); clipboard PNG {len(png) / 1e6:.2f} MB ({'RGB' if len(png) > 25 and png[25] == 2 else 'RGBA'})")
print(f"{size}: hotkey to presented: first capture {shown[0]:.0f} ms, later median {statistics.median(shown[1:]):.0f} ms")
splits = re.findall(r"presented: (.*)", open(log).read())
print(f"{size}: first capture: {splits[0]}; second: {splits[1]}")
print(f"{size}: RSS idle {idle:.0f} MB, 2 s after the last capture {after:.0f} MB ({parts}); session crops {crops / 1e6:.1f} MB")
PY
