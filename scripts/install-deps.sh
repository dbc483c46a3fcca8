#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need,
# when any of them is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libjpeg62-turbo-dev libmpg123-dev
  libpng-dev libgif-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev
  libcurl4-openssl-dev libssl-dev
  libcairo2-dev libcups2-dev libxml2-dev poppler-utils
  # the print server and its PDF printer, which the printing tests run privately
  cups printer-driver-cups-pdf
  duktape-dev
  lame sox
  nginx-light libnginx-mod-rtmp
  libswscale-dev libpixman-1-dev libagg-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-noto-cjk xvfb x11-apps xdotool
  libglib2.0-dev libglib2.0-bin dbus-daemon
  zenity xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
