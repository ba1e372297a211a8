# SPDX-License-Identifier: MIT
# Shared by scripts/run and scripts/test: the Debian packages each needs,
# and the one place that installs them.

# Needed to build and start the game.
RUN_PACKAGES=(
  cmake g++ ninja-build pkgconf
  qt6-base-dev qt6-base-private-dev qt6-qpa-plugins libgl-dev libxcb1-dev libwayland-dev
  libsdl2-dev libpulse-dev
  fonts-dejavu-core
  qt6-wayland
)

# Needed on top of those to build and run the whole test suite.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xdotool x11-utils imagemagick faketime tesseract-ocr tesseract-ocr-eng
  desktop-file-utils appstream dpkg-dev python3 strace libxtst-dev
  ffmpeg pocketsphinx pocketsphinx-en-us
  build-essential debhelper lintian mandoc
  dbus mutter sway weston kwin-wayland openbox wmctrl
  pulseaudio pulseaudio-utils pipewire pipewire-bin pipewire-pulse wireplumber sox python3-numpy
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi
  dbus-x11 man-db libasound2-plugins
)

# ensure_packages PKG...: installs whatever is missing. As root it runs
# apt-get; otherwise it prints the single command to run and fails.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}
