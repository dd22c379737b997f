#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the application need.
# Idempotent: packages already present are left alone; apt-get update runs at most once.
# --bench adds what the benchmarks compare against (OpenCV as the yardstick).
set -euo pipefail

packages=(
  # tool chain
  g++ cmake ninja-build pkg-config make
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # picture formats behind the image-format kit
  zlib1g-dev libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libtiff-dev
  libraw-dev libexiv2-dev libopenexr-dev libimath-dev
  # independent writers and readers for test fixtures
  libtiff-tools libjpeg-turbo-progs
  # Qt 5 (widgets, XML, OpenGL, test) and OpenGL headers
  qtbase5-dev qtbase5-dev-tools libqt5opengl5-dev qttools5-dev-tools
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri fonts-dejavu-core
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(libopencv-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  sudo=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
