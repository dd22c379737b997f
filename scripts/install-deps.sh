#!/usr/bin/env bash
# Installs every Debian 12 package that the build, the tests and the application need.
# Idempotent: packages already present are left alone; apt-get update runs at most once.
# With --bench it also installs the benchmarks' yardsticks (libvips, LibRaw's
# sample programs, OpenCV); the benchmarks build and run without them.
set -euo pipefail

bench=0
for arg in "$@"; do
  case "$arg" in
    --bench) bench=1 ;;
    *) echo "install-deps: unknown option $arg" >&2; exit 2 ;;
  esac
done

packages=(
  # tool chain
  g++ cmake ninja-build pkg-config make
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # the screenshot script drives the program on the virtual X server; a window
  # manager there for the tests and screenshots that need one
  xdotool openbox
  # picture formats behind the image-format kit
  zlib1g-dev libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev libtiff-dev
  libraw-dev libexiv2-dev libopenexr-dev libimath-dev
  # the fuzz targets (libFuzzer and the sanitizers' runtime of clang)
  clang-14 libclang-rt-14-dev
  # independent writers and readers for test fixtures
  libtiff-tools libjpeg-turbo-progs
  # XML well-formedness checks of the exported documents; a comma-decimal locale for the number tests
  libxml2-utils locales
  # Qt 5 (widgets, XML, OpenGL, test) and OpenGL headers
  # (qttools5-dev-tools: lupdate and lrelease for the French catalogue)
  qtbase5-dev qtbase5-dev-tools libqt5opengl5-dev qttools5-dev-tools
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri fonts-dejavu-core
  # Qt's own catalogues (French dialog texts); desktop entry and MIME checks
  qttranslations5-l10n desktop-file-utils libxml2-utils
)
if [ "$bench" -eq 1 ]; then
  packages+=(libvips-dev libraw-bin libopencv-dev)
fi

# The export's number tests run under fr_FR.UTF-8 (comma as decimal separator).
ensure_locale() {
  locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$' && return 0
  echo "install-deps: generating fr_FR.UTF-8"
  "${sudo[@]}" sed -i 's/^# *\(fr_FR\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^fr_FR\.UTF-8 UTF-8' /etc/locale.gen || echo 'fr_FR.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo[@]}" locale-gen
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  sudo=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  ensure_locale
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
ensure_locale
