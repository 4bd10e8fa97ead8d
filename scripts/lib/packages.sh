# SPDX-License-Identifier: MIT
# Debian packages the project needs, and a helper that installs only the missing ones.
# Sourced by scripts/test, scripts/run, scripts/fuzz and .ci/run.

# Each list is written once; a package two of them need is in a shared piece.

# GStreamer's development files (its video and base libraries among them): the element is built
# by the tests and by scripts/package.
GSTREAMER_DEV_PACKAGES="libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev"
# What the Python module is built with: Debian's python3 headers, pybind11 and numpy (the module
# is built by the tests and by scripts/package).
PYTHON_DEV_PACKAGES="python3-dev pybind11-dev python3-numpy"
# A private X server and input, for the viewer's end-to-end tests and the package test's run.
XVFB_PACKAGES="xvfb xdotool"

# BUILD_PACKAGES is what building the viewer needs, and all that scripts/run installs: OpenCV for
# capture and windows, Xlib for the display check, Qt's headers for the keys OpenCV's Qt windows
# keep to themselves.
BUILD_PACKAGES="cmake ninja-build g++ libopencv-dev libx11-dev qtbase5-dev"

# The tests, installed with BUILD_PACKAGES:
# - GoogleTest; pkg-config for the test that builds a consumer through the installed scaling.pc;
# - screen grabs, window queries and keyboard layouts (setxkbmap) for the end-to-end tests;
#   openbox, fvwm, icewm, fluxbox, jwm, metacity and xfwm4, the window managers the placement
#   tests frame the windows with, and dbus-run-session (dbus), which metacity and xfwm4 want a
#   session bus from; GStreamer's base plugins, so the test that a file name is never run as a
#   pipeline has a pipeline that could run;
# - the hardening tests: the FFmpeg command line writes containers, codecs and sample formats the
#   test-pattern writer cannot (mkv, mp4/h264, webm/vp9, grey, 10-bit, alpha, tiny sizes); setpriv
#   (util-linux) drops root for the unreadable-file case;
# - valgrind's memcheck runs the viewer, and a program whose image outlives the frame memory;
# - the GStreamer element's tests: gst-inspect-1.0 and gst-launch-1.0 (videotestsrc and
#   videoscale are in the base plugins), which its benchmark uses too; videobox and videocrop
#   (the good plugins), which hand it frames with padded rows, and vp9enc, webmmux and pngenc
#   (the good plugins too), which write the 10-bit and 16-bit files it reads through decodebin;
# - the lint of the manual page and the desktop entry the viewer's package installs (a ctest);
# - the Python module and pytest, which runs its tests; mypy, which checks a program using the
#   module against its stub package; dask and its distributed scheduler, which run the dask
#   example of docs/python.md.
TEST_PACKAGES="libgtest-dev pkg-config python3 $XVFB_PACKAGES imagemagick x11-utils x11-xkb-utils
  openbox fvwm icewm fluxbox jwm metacity xfwm4 dbus
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good ffmpeg util-linux valgrind
  $GSTREAMER_DEV_PACKAGES gstreamer1.0-tools mandoc man-db desktop-file-utils
  $PYTHON_DEV_PACKAGES python3-pytest python3-mypy python3-dask python3-distributed"

FUZZ_PACKAGES="clang-14 libclang-rt-14-dev"

# The scaling benchmark and its report, installed with BUILD_PACKAGES and TEST_PACKAGES
# (OpenCV, python3): the contenders, Google Benchmark, the chart; the Python module's contenders,
# OpenCV's and PIL's Python modules.
BENCH_PACKAGES="libbenchmark-dev libyuv-dev gnuplot-nox python3-opencv python3-pil"
# The AArch64 cross build of the scaling tests and the emulator that runs them.
CROSS_PACKAGES="g++-aarch64-linux-gnu qemu-user"

# scripts/package, with BUILD_PACKAGES: dpkg-shlibdeps and dpkg-buildflags; file, with which
# CPack finds the binaries to work out dependencies for; the GStreamer element's package is built
# from GStreamer's development files, the Python module's from its own.
PACKAGE_PACKAGES="dpkg-dev file $GSTREAMER_DEV_PACKAGES $PYTHON_DEV_PACKAGES"
# The test of the packages in a fresh root (tests/install/check_packages.sh): the root, an X
# server and input for the viewer in it, lintian and the desktop entry's validator.
PACKAGE_TEST_PACKAGES="debootstrap debian-archive-keyring $XVFB_PACKAGES lintian
  desktop-file-utils"

# ensure_packages PKG...: installs with apt-get whatever of PKG is not installed yet, as root or
# through sudo.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  local start=$SECONDS
  echo "Installing: ${missing[*]}" >&2
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q || return
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}" || return
  echo "Installed in $((SECONDS - start)) s" >&2
}
