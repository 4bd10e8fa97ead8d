# Debian packages the project needs, and a helper that installs only the missing ones.
# Sourced by scripts/test, scripts/run, scripts/fuzz and .ci/run.

# BUILD_PACKAGES is what building the viewer needs, and all that scripts/run installs.
BUILD_PACKAGES="cmake ninja-build g++"
# GoogleTest; pkg-config for the test that builds a consumer through the installed scaling.pc.
TEST_PACKAGES="libgtest-dev pkg-config"
FUZZ_PACKAGES="clang-14 libclang-rt-14-dev"

# The viewer: OpenCV for capture and windows; a private X server, input, screen grabs and window
# queries for its end-to-end tests, and GStreamer's base plugins so the test that a file name is
# never run as a pipeline has a pipeline that could run.
BUILD_PACKAGES="$BUILD_PACKAGES libopencv-dev libx11-dev"
TEST_PACKAGES="$TEST_PACKAGES python3 xvfb xdotool imagemagick x11-utils gstreamer1.0-plugins-base"
# openbox: the window manager the placement tests frame the windows with.
TEST_PACKAGES="$TEST_PACKAGES openbox"
# The hardening tests: the FFmpeg command line writes containers, codecs and sample formats the
# test-pattern writer cannot (mkv, mp4/h264, webm/vp9, grey, 10-bit, alpha, tiny sizes); setpriv
# (util-linux) drops root for the unreadable-file case.
TEST_PACKAGES="$TEST_PACKAGES ffmpeg util-linux"
# valgrind's memcheck runs the viewer, and a program whose image outlives the frame memory.
TEST_PACKAGES="$TEST_PACKAGES valgrind"

# The scaling benchmark and its report: contenders, Google Benchmark, the chart.
BENCH_PACKAGES="libbenchmark-dev libopencv-dev libyuv-dev gnuplot-nox python3"
# The AArch64 cross build of the scaling tests and the emulator that runs them.
CROSS_PACKAGES="g++-aarch64-linux-gnu qemu-user"

# The GStreamer element: its headers (video and base libraries among them), and gst-inspect-1.0 and
# gst-launch-1.0 for its tests and its benchmark (videotestsrc and videoscale are in the base plugins).
TEST_PACKAGES="$TEST_PACKAGES libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools"

# scripts/package: dpkg-shlibdeps and dpkg-buildflags; file, with which CPack finds the binaries
# to work out dependencies for.
PACKAGE_PACKAGES="dpkg-dev file"
# The GStreamer element's package is built from GStreamer's development files.
PACKAGE_PACKAGES="$PACKAGE_PACKAGES libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev"
# The test of the packages in a fresh root (tests/install/check_packages.sh): the root, an X
# server and input for the viewer in it, lintian and the desktop entry's validator.
PACKAGE_TEST_PACKAGES="debootstrap debian-archive-keyring xvfb xdotool lintian desktop-file-utils"

# The lint of the manual page and the desktop entry the viewer's package installs (a ctest).
TEST_PACKAGES="$TEST_PACKAGES mandoc man-db desktop-file-utils"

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
