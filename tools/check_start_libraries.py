#!/usr/bin/env python3
"""Checks that the host program loads, before its tray icon, none of the libraries only later work needs.

Every shared library the program's ELF file names, and those they name in turn, are loaded and
relocated before main() runs: a start to the tray pays for each. The network stack (Qt Network,
Kerberos), the Secret Service (libsecret, GIO) and OpenSSL are loaded with the app module or on
first use instead; one named again (a library linked back into the host's own) fails here, with the
chain of libraries that brings it in.
Usage: check_start_libraries.py PROGRAM
"""
import os
import re
import subprocess
import sys

LATER = re.compile(r"^(libQt6Network|libsecret-1|libcrypto|libssl|libgssapi_krb5|libgio-2\.0)\.so")


def needed(path):
    out = subprocess.run(["readelf", "-dW", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def resolved(path):
    # ldd resolves names the way the loader does (RUNPATH, the system folders).
    out = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    found = {}
    for line in out.splitlines():
        m = re.match(r"\s*(\S+) => (\S+)", line)
        if m and os.path.exists(m.group(2)):
            found[m.group(1)] = m.group(2)
    return found


def main():
    program = sys.argv[1]
    paths = resolved(program)
    chains = {}
    queue = [(program, [os.path.basename(program)])]
    seen = set()
    while queue:
        path, chain = queue.pop(0)
        if path in seen:
            continue
        seen.add(path)
        for name in needed(path):
            if name not in chains:
                chains[name] = chain + [name]
                if name in paths:
                    queue.append((paths[name], chains[name]))
    bad = sorted(name for name in chains if LATER.match(name))
    for name in bad:
        print("loaded before the tray: " + " -> ".join(chains[name]))
    if not chains:
        print("no libraries read from " + program)
        return 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
