# Shared by the capture bench scripts: a private Xvfb desktop with openbox, and the real host on it
# with its own XDG folders. Source it, then call bench_desktop and bench_host.

# bench_desktop SIZE NAME: sets `work` (a temporary folder removed at exit) and DISPLAY; every
# process the bench starts is killed at exit.
bench_desktop() {
  work="$(mktemp -d "/tmp/tolvane-$2-bench.XXXXXX")"
  bench_pids=()
  # The wait lets the host finish removing its own files before the folder goes.
  trap 'for p in "${bench_pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$work"' EXIT
  local fd display
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "${1}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  bench_pids+=($!)
  read -r -t 20 display <&"$fd"
  export DISPLAY=":$display"
  openbox --sm-disable >/dev/null 2>&1 &
  bench_pids+=($!)
}

# bench_host BUILD_DIR: starts the host, sets `app` to its pid and returns once its hotkey is registered.
bench_host() {
  mkdir -p "$work/runtime" "$work/config" "$work/data"
  chmod 700 "$work/runtime"
  XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" TOLVANE_TEST_INSTANCE=1 \
    "$1/bin/tolvane_app" >"$work/app.log" 2>&1 &
  app=$!
  bench_pids+=($app)
  for _ in $(seq 100); do
    grep -q "method=registerGlobalHotkey" "$work/runtime/tolvane/tmp/tolvane-native-trace.log" 2>/dev/null && break
    sleep 0.1
  done
}

# bench_busy_desktop SIZE: the root window covered with two-colour noise (the encoder's worst case,
# and every pixel changes when the overlay dims it).
bench_busy_desktop() {
  python3 - "$1" "$work/desktop.xbm" <<'PY'
import random, sys
w, h = map(int, sys.argv[1].split("x"))
random.seed(7)
row = (w + 7) // 8
data = bytes(random.getrandbits(8) & random.getrandbits(8) for _ in range(row * h))
with open(sys.argv[2], "w") as f:
    f.write(f"#define d_width {w}\n#define d_height {h}\nstatic unsigned char d_bits[] = {{\n")
    f.write(",".join(f"0x{b:02x}" for b in data))
    f.write("};\n")
PY
  xsetroot -bitmap "$work/desktop.xbm" -fg '#1f4e79' -bg '#f2f2f2'
}

# bench_busy_host SIZE NAME BUILD_DIR: bench_desktop, the busy desktop and the host started on it.
bench_busy_host() {
  bench_desktop "$1" "$2"
  bench_busy_desktop "$1"
  sleep 1
  bench_host "$3"
  sleep 2
}
