# Sourced by the build, run and test scripts: where the build and the caches live.
REPO_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export TOLVANE_DEPS_DIR="${TOLVANE_DEPS_DIR:-$HOME/.cache/tolvane-deps}"
export TOLVANE_BUILD_DIR="${TOLVANE_BUILD_DIR:-$REPO_DIR/build}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/tolvane-ccache}"
# Hits across checkouts in different folders (CI clones afresh each time).
export CCACHE_BASEDIR="$REPO_DIR"
export CCACHE_NOHASHDIR=true
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
