#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs the installed tool there,
# with no library path set: it finds the installed library by itself.
# Usage: installed.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
env -u LD_LIBRARY_PATH "$prefix/bin/tessokit" default v4 -o "$prefix/default.icc"
env -u LD_LIBRARY_PATH "$prefix/bin/tessokit" show "$prefix/default.icc" | grep -q '^Class  *mntr'
