#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build tree into a scratch prefix and builds against it as someone else's project
# would, with the build's own generator, build tool, compiler and flags:
#   library  the consumer through find_package, and through pkg-config as C++11 code;
#   viewer   app/ with find_package(scaling), running a check of its frame pipeline and one of
#            the band interface as C++11 code.
# A cross build passes --emulator, the command and its arguments split at spaces, to run what it
# built.
# Usage: check_install.sh library|viewer --build DIR --generator G --make-program PATH --cxx CXX
#          [--cxx-flags FLAGS] [--linker-flags FLAGS] [--emulator COMMAND] [--app DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
what=$1
shift
build_dir='' generator='' make_program='' cxx='' cxx_flags='' linker_flags='' emulator_line=''
app_dir=''
while [ $# -gt 0 ]; do
  case $1 in
    --build) build_dir=$2 ;;
    --generator) generator=$2 ;;
    --make-program) make_program=$2 ;;
    --cxx) cxx=$2 ;;
    --cxx-flags) cxx_flags=$2 ;;
    --linker-flags) linker_flags=$2 ;;
    --emulator) emulator_line=$2 ;;
    --app) app_dir=$2 ;;
    *) echo "check_install.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done
read -r -a emulator <<<"$emulator_line"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
test -f "$work/prefix/include/scaling/scaling.hpp"

# configure SOURCE BUILD [CMAKE ARGUMENTS...]
configure() {
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
    -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$cxx_flags" -DCMAKE_EXE_LINKER_FLAGS="$linker_flags" "$@" >/dev/null
  cmake --build "$build" >/dev/null
}

case $what in
  library)
    configure "$here/consumer" "$work/cmake-build"
    "${emulator[@]}" "$work/cmake-build/consumer"
    pc_dir=$(dirname "$(find "$work/prefix" -name scaling.pc | head -n1)")
    # shellcheck disable=SC2046,SC2086
    "$cxx" $cxx_flags -std=c++11 "$here/consumer/main.cpp" -o "$work/consumer-pc" \
      $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs scaling) $linker_flags
    "${emulator[@]}" "$work/consumer-pc"
    ;;
  viewer)
    configure "$here/app_consumer" "$work/build" -DVIEWER_APP_DIR="$app_dir"
    "${emulator[@]}" "$work/build/pipeline_check"
    "${emulator[@]}" "$work/build/plan_check"
    ;;
  *)
    echo "check_install.sh: library or viewer, not $what" >&2
    exit 2
    ;;
esac
