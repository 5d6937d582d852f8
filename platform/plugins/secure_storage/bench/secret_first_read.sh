#!/usr/bin/env bash
# First and second Secret Service read of ROUNDS fresh processes, as min / median / max with the
# load. Run under scripts/test-session. Usage: secret_first_read.sh [rounds] [build dir]
# (AFTER_MS: the first read comes that long after the store is made, by default at once)
set -euo pipefail
rounds="${1:-10}"
build="${2:-$(cd "$(dirname "$0")/../../../.." && pwd)/build}"
for _ in $(seq "$rounds"); do "$build/bin/secret_first_read_probe" ${AFTER_MS:+"$AFTER_MS"}; done | python3 -c '
import sys, os
rows = [tuple(map(float, l.split())) for l in sys.stdin if l.strip()]
for name, i in (("first read", 0), ("second read", 1)):
    v = sorted(r[i] for r in rows)
    print(f"{name:<12} min {v[0]:7.2f}  median {v[len(v)//2]:7.2f}  max {v[-1]:7.2f} ms  ({len(v)})")
print("load", " ".join(f"{x:.2f}" for x in os.getloadavg()))
'
