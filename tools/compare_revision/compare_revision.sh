#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares the scaling library of an earlier revision with the working tree's in one process:
# the same bytes from every variant both hold, and the time of each benchmark case, new ÷ old,
# over interleaved rounds (so both see the same machine).
#
#   tools/compare_revision/compare_revision.sh REV                 # bytes
#   tools/compare_revision/compare_revision.sh REV speed [VARIANT [ROUNDS [BYTES [PERCENT]]]]
#
# The earlier library is built from `git archive REV` and its symbols renamed from the scaling
# namespace to scalold (same length, so the mangled names stay valid) before both are linked.
# Run it on a quiet machine, pinned to one core (taskset -c N) for speed; compare against REV
# with itself first to see the noise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/../.." && pwd)
rev=${1:?usage: compare_revision.sh REV [bytes | speed [VARIANT [ROUNDS [BYTES [PERCENT]]]]]}
shift
work=$tree/build/compare-revision
mkdir -p "$work"

library_only=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DBRESENHAM_BUILD_APP=OFF
  -DBRESENHAM_BUILD_TESTS=OFF -DBRESENHAM_BUILD_BENCH=OFF -DBRESENHAM_BUILD_GSTREAMER=OFF)
build_library() {  # source dir, build dir
  cmake -S "$1" -B "$2" "${library_only[@]}" >/dev/null
  cmake --build "$2" --target scaling >/dev/null
}

rm -rf "$work/old-src"
mkdir -p "$work/old-src"
git -C "$tree" archive "$rev" | tar -x -C "$work/old-src"
build_library "$work/old-src" "$work/old-build"
build_library "$tree" "$work/new-build"

nm "$work/old-build/scaling/libscaling.a" | awk '{print $NF}' | grep '7scaling' | sort -u |
  awk '{renamed = $0; gsub(/7scaling/, "7scalold", renamed); print $0, renamed}' >"$work/renames"
objcopy --redefine-syms="$work/renames" "$work/old-build/scaling/libscaling.a" "$work/libscalold.a"

g++ -O2 -std=c++17 -I "$tree/scaling/include" "$here/compare_revision.cpp" "$work/libscalold.a" \
  "$work/new-build/scaling/libscaling.a" -o "$work/compare_revision"
"$work/compare_revision" "$@"
