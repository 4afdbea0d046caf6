#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent and non-interactive; runs apt through sudo when not root.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
PACKAGES=(
  build-essential g++ cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  juce-modules-source
  libjack-jackd2-dev libasound2-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxcomposite-dev libxrender-dev libxtst-dev libgl-dev
  libpng-dev libjpeg-dev zlib1g-dev libcurl4-openssl-dev
  libsqlcipher-dev sqlcipher sqlite3 libconcurrentqueue-dev libsoxr-dev libfftw3-dev libdeflate-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-inter fonts-dseg xvfb xauth imagemagick sox jackd2 openbox
  python3 python3-sympy python3-numpy python3-matplotlib python3-reportlab unicode-data locales
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -q
  # jackd2 asks about real-time priority at install time.
  echo "jackd2 jackd/tweak_rt_limits boolean false" | $SUDO debconf-set-selections || true
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A process locale with a decimal comma, under which the tests show that stored texts do not change.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
