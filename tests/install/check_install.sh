#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, then builds and runs a consumer against it twice:
# once through find_package, once through pkg-config. The consumer is configured with the build
# tree's generator and build tool, so it needs no build program the project does not install.
# A cross build passes its emulator (the command and its arguments, split at spaces) to run them.
set -euo pipefail
build_dir=$1 consumer_dir=$2 cxx=$3 cxx_flags=${4:-} linker_flags=${5:-}
generator=$6 make_program=$7
read -r -a emulator <<<"${8:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/include/scaling/scaling.hpp"

cmake -S "$consumer_dir" -B "$work/cmake-build" -G "$generator" \
  -DCMAKE_MAKE_PROGRAM="$make_program" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxx_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" >/dev/null
cmake --build "$work/cmake-build" >/dev/null
"${emulator[@]}" "$work/cmake-build/consumer"

pc_dir=$(dirname "$(find "$work/prefix" -name scaling.pc | head -n1)")
# shellcheck disable=SC2046,SC2086
"$cxx" $cxx_flags -std=c++11 "$consumer_dir/main.cpp" -o "$work/consumer-pc" \
  $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs scaling) $linker_flags
"${emulator[@]}" "$work/consumer-pc"
