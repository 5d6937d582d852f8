"""How a source check of app/ runs: the root from the command line, its findings printed, exit 1 on any."""
import sys
from pathlib import Path


def app_root():
    """The repository root named on the command line (default: this checkout); None when it has no app/."""
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    if not (root / "app").is_dir():
        print(f"no {root / 'app'}", file=sys.stderr)
        return None
    return root


def report(found, failed, passed):
    """Prints each finding and a summary line; the exit status (1 when anything was found)."""
    for line in found:
        print(line)
    print(failed if found else passed)
    return 1 if found else 0
