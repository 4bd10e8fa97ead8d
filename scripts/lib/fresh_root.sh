# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Throwaway minimal Debian 12 roots, to run the project's commands where nothing is installed yet.
# Sourced by .ci/run; needs root. The caller runs remove_fresh_roots from its EXIT trap: it
# unmounts and removes every root made here, also after a failure or an interruption.

FRESH_ROOTS=()

# debian_mirror: the Debian archive apt here takes bookworm from, as apt itself reads its
# sources (one-line or deb822), whether or not their lists have been fetched yet.
debian_mirror() {
  apt-get indextargets --no-release-info --format '$(TARGET_OF) $(RELEASE) $(REPO_URI)' |
    awk '$1 == "deb" && $2 == "bookworm" { sub("/+$", "", $3); print $3; exit }'
}

# use_apt_proxy: debootstrap downloads with wget, which takes a proxy from the environment only;
# hands it apt's, where apt has one.
use_apt_proxy() {
  local apt_proxy=
  eval "$(apt-config shell apt_proxy Acquire::http::Proxy)"
  [ -z "$apt_proxy" ] || export http_proxy=$apt_proxy
}

# mirror_reachable MIRROR: whether debootstrap can fetch from MIRROR.
mirror_reachable() {
  use_apt_proxy
  wget -q --spider --tries=2 --timeout=20 "$1/dists/bookworm/Release"
}

# make_fresh_root ROOT MIRROR: a minbase bookworm in ROOT, checked against the host's Debian
# keyring, with apt set up as here (sources, keys, settings, name server) and /proc, /sys, /dev
# and /dev/pts mounted.
make_fresh_root() {
  local root=$1 mirror=$2 keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  FRESH_ROOTS+=("$root")
  # Without the keyring debootstrap would go on unverified.
  [ -f "$keyring" ] || { echo "fresh_root: $keyring is missing" >&2; return 1; }
  use_apt_proxy
  if ! debootstrap --variant=minbase --keyring="$keyring" bookworm "$root" "$mirror" \
      >"$root.log" 2>&1; then
    tail -n 30 "$root.log" >&2
    echo "fresh_root: debootstrap failed; its log ends as above" >&2
    return 1
  fi
  rm -f "$root/etc/apt/sources.list"
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
      /etc/apt/sources.list.d/*.sources /etc/apt/trusted.gpg /etc/apt/trusted.gpg.d/* \
      /etc/apt/keyrings/* /etc/apt/apt.conf.d/* \
      $(grep -hoiE '(signed-by:|signed-by=)[[:space:]]*/[^][:space:],]+' \
          /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
          /etc/apt/sources.list.d/*.sources 2>/dev/null | sed -E 's/^[^/]*//'); do
    [ -f "$file" ] || continue
    mkdir -p "$root$(dirname "$file")"
    cp -L "$file" "$root$file"
  done
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  mount --bind /proc "$root/proc"
  mount --bind /sys "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  # Shared memory of its own rather than the host's.
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
}

# clone_into ROOT REPO: a clone of REPO at its HEAD in ROOT/src (uncommitted changes stay out).
clone_into() {
  local root=$1 repo=$2
  git clone -q "$repo" "$root/src"
  git -C "$root/src" checkout -q --detach "$(git -C "$repo" rev-parse HEAD)"
}

# in_root ROOT COMMAND...: runs COMMAND in ROOT/src as root, with a fresh login's environment
# and no standard input.
in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ${FUZZ_SECONDS:+FUZZ_SECONDS="$FUZZ_SECONDS"} \
    bash -c 'cd /src && exec "$@"' in_root "$@" </dev/null
}

# mounts_under DIR: the mount points inside DIR, innermost first.
mounts_under() {
  findmnt -rn -o TARGET | awk -v dir="$1/" 'index($0, dir) == 1' | sort -r
}

# remove_fresh_root ROOT: ends what still runs inside ROOT, unmounts everything under it (lazily
# where a mount stays busy), and removes it only once nothing is mounted there any more.
remove_fresh_root() {
  local root=$1 proc killed=0 mount_point
  [ -e "$root" ] || return 0
  for proc in /proc/[0-9]*; do
    if [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ]; then
      kill -KILL "${proc#/proc/}" 2>/dev/null && killed=1
    fi
  done
  [ "$killed" -eq 0 ] || sleep 1
  for mount_point in $(mounts_under "$root"); do
    umount "$mount_point" 2>/dev/null || umount -l "$mount_point" || true
  done
  if [ -n "$(mounts_under "$root")" ]; then
    echo "fresh_root: $root still has mounts; left in place" >&2
    return 1
  fi
  rm -rf --one-file-system "$root" "$root.log"
}

remove_fresh_roots() {
  local root failed=0
  for root in "${FRESH_ROOTS[@]}"; do
    remove_fresh_root "$root" || failed=1
  done
  FRESH_ROOTS=()
  return "$failed"
}
