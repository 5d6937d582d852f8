#!/usr/bin/env python3
"""Runs check_vector_builds.py on the fixture's object: packed builds pass, scalar and untargeted ones fail."""
import subprocess
import sys
from pathlib import Path

CHECK = Path(__file__).resolve().parent / "check_vector_builds.py"
EXPECTED_FAILURES = ["fixture::scalarAvx2", "fixture::scalarAvx512", "fixture::untargetedAvx512"]


def main(objects):
    run = subprocess.run([sys.executable, str(CHECK), *objects], capture_output=True, text=True)
    failed = sorted(line.split(": ")[1].split("(")[0] for line in run.stderr.splitlines()
                    if line.startswith("check_vector_builds: fixture::"))
    problems = []
    if failed != EXPECTED_FAILURES:
        problems.append(f"failed {failed}, expected {EXPECTED_FAILURES}\n{run.stderr}")
    if run.returncode != 1:
        problems.append(f"exit status {run.returncode}, expected 1")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
