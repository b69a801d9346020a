#!/usr/bin/env bash
# Installs what building and testing Tessvale needs on Debian 12, as root.
# Does nothing when everything is already there.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

pkgs=(cmake make g++ googletest g++-mingw-w64-i686 binutils-mingw-w64-i686
      wine wine32:i386 fonts-wine xvfb xauth x11-utils xdotool imagemagick python3 procps
      nsis time libxxhash-dev
      fusefat exfat-fuse exfatprogs ntfs-3g dosfstools samba smbnetfs smbclient iproute2 rclone)
# The last line: real file system drivers (FUSE) and a loopback Samba share for the media tests,
# reached through smbnetfs and through rclone (which renames as Windows does).
for p in "${pkgs[@]}"; do have_pkg "$p" || need+=("$p"); done
[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${need[*]}; run this script as root to install them." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
