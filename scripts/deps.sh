#!/usr/bin/env bash
# Installs, as root with apt-get, whatever of Korvane's build and test needs is missing on Debian 12.
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-translations-l10n libgl-dev libx11-dev libxcb1-dev libxcb-keysyms1-dev x11proto-dev
  googletest libgtest-dev
  xvfb xauth openbox fluxbox i3-wm weston xwayland xdotool wmctrl x11-utils imagemagick xclip dbus-daemon dbus-bin libglib2.0-bin
  inkscape python3-lxml python3-numpy python3-cssselect python3-scour python3-tinycss2 gimp
  fonts-ipafont-gothic
  dpkg-dev file lintian desktop-file-utils appstream librsvg2-bin man-db groff-base
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
