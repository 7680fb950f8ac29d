#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need, and only
# those that are missing. Uses sudo when not root.
set -euo pipefail

build=(cmake ninja-build g++ make pkg-config qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins libpulse-dev
       libqt6multimedia6 libsqlite3-dev libical-dev libxcb1-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
       gstreamer1.0-pulseaudio fonts-liberation fonts-dejavu-core qt6-wayland qtkeychain-qt6-dev)
# What the tests start and look with: a virtual screen, a window manager, a tray host, a sound
# server, and a clock that moves for the program alone; a CalDAV server and a secret store to sync
# with, and curl to look at what the server holds; two other CalDAV servers (Xandikos, and SabreDAV
# under PHP's own web server with SQLite, which asks for Digest sign-in) and another client
# (python3-caldav) for the sync against software not ours; and what builds and checks the package;
# sway with mako for the full-screen scenario (GNOME Shell's is run by hand: tests/e2e/gnome_*.sh).
test=(xvfb xauth xdotool x11-utils trayer pulseaudio pulseaudio-utils sox imagemagick
      desktop-file-utils sqlite3 clang libclang-rt-14-dev dbus-x11 openbox wmctrl faketime
      libfaketime python3-gi gir1.2-atspi-2.0 at-spi2-core clang-format dunst weston
      dpkg-dev file lintian appstream radicale gnome-keyring libsecret-tools curl sway mako-notifier
      grim iproute2 xandikos python3-caldav php-cli php-sabre-dav php-sqlite3)

want=("${build[@]}")
if [ "${1:-}" = "--test" ]; then
  want+=("${test[@]}")
fi

missing=()
for pkg in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
