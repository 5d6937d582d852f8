#!/usr/bin/env python3
"""Fails when a kernel's AVX-512 build (a function named ...Avx512) runs its hot loop without a zmm instruction, or
its AVX2 build (...Avx2) without a ymm one: the compiler may keep a loop scalar, or narrow, without a word.

Of a function's innermost loops (a backward jump and the code it jumps over), the hot loop is the one with the most
lanes computed a turn (see hot_loop_width); it must compute on packed vectors of its build's width. Clones of one function ([clone .part.0] and the like) count as one: it
passes if one of them does.

Usage: check_vector_builds.py [--list] OBJECT...
  --list  print every checked function with its hot loop's width, and fail on none
"""
import re
import subprocess
import sys
from collections import defaultdict

WIDTHS = {"Avx512": "zmm", "Avx2": "ymm"}
BUILD = re.compile(r"\w+?(Avx512|Avx2)(?=[<(])")
SYMBOL = re.compile(r"^[0-9a-f]+ <(.+)>:$")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\s+(\S+)\s*(.*)$")
JUMP_TARGET = re.compile(r"^([0-9a-f]+)\b")
VECTOR_REGISTER = re.compile(r"%([xyz])mm\d+")
# Instructions that compute (scalar ones end in ss or sd); moves, broadcasts, shuffles, compares and blends do not
# count: a scalar select is often a compare and a blend on a whole xmm register.
ARITHMETIC = re.compile(r"^vp?(add|sub|mul|div|f?n?m(add|sub)|max|min|sqrt|and|or|xor|rcp|rsqrt|round|rndscale|"
                        r"scalef|getexp|ternlog|sll|srl|sra|abs|cvt)")


def functions(objdump_text):
    """(demangled name, [(address, mnemonic, operands)]) for each symbol of the disassembly."""
    name, body = None, []
    for line in objdump_text.splitlines():
        symbol = SYMBOL.match(line)
        if symbol:
            if name is not None:
                yield name, body
            name, body = symbol.group(1), []
            continue
        instruction = INSTRUCTION.match(line)
        if name is not None and instruction:
            address, mnemonic, operands = instruction.groups()
            body.append((int(address, 16), mnemonic, operands))
    if name is not None:
        yield name, body


def innermost_loops(body):
    """[first, last] address ranges of the loops that hold no other loop."""
    ends = {}
    for address, mnemonic, operands in body:
        target = JUMP_TARGET.match(operands)
        if mnemonic.startswith("j") and target and int(target.group(1), 16) <= address:
            head = int(target.group(1), 16)
            ends[head] = max(ends.get(head, head), address)
    loops = sorted(ends.items())
    return [(a, b) for a, b in loops if not any((c, d) != (a, b) and a <= c and d <= b for c, d in loops)]


def is_arithmetic(mnemonic):
    return ARITHMETIC.match(mnemonic) is not None


def is_packed(mnemonic):
    return not mnemonic.endswith(("ss", "sd"))


LANES = {"x": 4, "y": 8, "z": 16}


def lanes(mnemonic, registers):
    """Floats (or 32-bit integers) one instruction computes: 1 for a scalar one."""
    return LANES[max(registers)] if is_packed(mnemonic) else 1


def hot_loop_width(body):
    """The widest vector register that the hot loop computes on ('xmm', 'ymm', 'zmm'), or None.

    The hot loop is the innermost loop that computes the most lanes a turn, scalar arithmetic counting one; in a
    kernel that only moves data, the one with the most instructions on vector registers, whose moves then count."""
    best, best_score = None, (0, 0)
    for first, last in innermost_loops(body):
        inside = [(m, found) for address, m, ops in body if first <= address <= last
                  for found in [VECTOR_REGISTER.findall(ops)] if found]
        arithmetic = [(m, found) for m, found in inside if is_arithmetic(m)]
        score = (sum(lanes(m, found) for m, found in arithmetic), len(inside))
        if score > best_score:
            best_score = score
            counted = [found for m, found in arithmetic if is_packed(m)] if arithmetic else [f for _, f in inside]
            best = max((r for found in counted for r in found), default=None)
    return {"x": "xmm", "y": "ymm", "z": "zmm"}[best] if best else None


def checked_builds(objects):
    """{(function, build): [hot loop width of each clone]} for every ...Avx512 / ...Avx2 function of the objects."""
    builds = defaultdict(list)
    for path in objects:
        text = subprocess.run(["objdump", "-d", "-C", "--no-show-raw-insn", path], check=True,
                              capture_output=True, text=True).stdout
        for name, body in functions(text):
            plain = name.split(" [clone")[0]
            found = BUILD.search(plain.replace("(anonymous namespace)", ""))
            if found:
                builds[(plain, found.group(1))].append(hot_loop_width(body))
    return builds


def main(argv):
    listing = "--list" in argv
    # CTest hands a target's objects over as one list separated by semicolons.
    objects = [o for a in argv if a != "--list" for o in a.split(";") if o]
    if not objects:
        print(__doc__, file=sys.stderr)
        return 2
    builds = checked_builds(objects)
    if not builds:
        print("check_vector_builds: no ...Avx512 or ...Avx2 function in " + " ".join(objects), file=sys.stderr)
        return 1
    failures = []
    for (function, build), widths in sorted(builds.items()):
        wanted = WIDTHS[build]
        ok = wanted in widths
        found = ", ".join(w or "scalar code" for w in widths)
        if listing:
            print(f"{'ok  ' if ok else 'FAIL'} {function}: hot loop on {found}")
        if not ok:
            failures.append(f"{function}: its hot loop computes on no {wanted} register (only on {found})")
    for failure in failures:
        print("check_vector_builds: " + failure, file=sys.stderr)
    if not listing:
        print(f"check_vector_builds: {len(builds) - len(failures)} of {len(builds)} vector builds packed")
    return 1 if failures and not listing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
