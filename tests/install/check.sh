#!/usr/bin/env bash
# Installs the built library into a scratch prefix and builds a host program
# against it twice: through pkg-config and through find_package(TessoKit).
# Usage: check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 here=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name tessokit.pc)")/..
[ "$(objdump -p "$libdir/libtessokit.so.1" | awk '/SONAME/ {print $2}')" = libtessokit.so.1 ]

export PKG_CONFIG_PATH="$libdir/pkgconfig"
cc -std=c99 -Wall -Wextra -pedantic-errors "$here/consumer.c" $(pkg-config --cflags --libs tessokit) -o "$prefix/by-pkgconfig"
LD_LIBRARY_PATH="$libdir" "$prefix/by-pkgconfig"

cmake -S "$here" -B "$prefix/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$prefix/consumer" >/dev/null
LD_LIBRARY_PATH="$libdir" "$prefix/consumer/consumer"
