#!/usr/bin/env bash
# Installs every Debian package the engine, its tools and its tests use.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
  libpng-dev zlib1g-dev
  libogg-dev libvorbis-dev
  libopencv-imgproc-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
  libasound2-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  clang libclang-rt-14-dev
  vorbis-tools sox ffmpeg imagemagick sound-theme-freedesktop
  libgtk-3-dev
  libsystemd-dev
  xvfb xauth
  xdotool
  dbus-x11
  libglib2.0-bin
  ibus
  ibus-anthy
  python3-gi
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
