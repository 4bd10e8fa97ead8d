#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, then builds the viewer's app/ against it with
# find_package(scaling), with the build's own generator, compiler and flags, and runs a check of
# its frame pipeline and one of the band interface as C++11 code.
set -euo pipefail
build_dir=$1 consumer_dir=$2 app_dir=$3 generator=$4 cxx=$5 cxx_flags=${6:-} linker_flags=${7:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
cmake -S "$consumer_dir" -B "$work/build" -G "$generator" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DVIEWER_APP_DIR="$app_dir" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxx_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" >/dev/null
cmake --build "$work/build" >/dev/null
"$work/build/pipeline_check"
"$work/build/plan_check"
