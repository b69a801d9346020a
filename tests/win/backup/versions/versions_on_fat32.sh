#!/usr/bin/env bash
# The versions test on a real FAT32 drive: an image mounted through FUSE as drive F: of a Wine
# prefix of its own, all of it removed again however the test ends. Skipped (exit 77) where FUSE
# or its FAT driver is missing.
set -euo pipefail
exe=$1
if [ ! -e /dev/fuse ] || ! command -v fusefat >/dev/null || ! command -v mkfs.vfat >/dev/null; then
  echo "No /dev/fuse, fusefat or mkfs.vfat here: the FAT32 drive test is skipped."
  exit 77
fi
source "$(dirname "$0")/../../../scripts/wine-env.sh"
work=$(mktemp -d /tmp/tv-fat32.XXXXXX)
mnt=$work/mnt
mkdir -p "$mnt"
export WINEPREFIX=$work/prefix
cleanup() {
  wineserver -k 2>/dev/null || true
  fusermount -u "$mnt" 2>/dev/null || true
  rm -rf "$work"
  if [ -n "${TESSVALE_XVFB_PID:-}" ]; then kill "$TESSVALE_XVFB_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT
tessvale_ensure_display
mkfs.vfat -F 32 -C "$work/fat.img" 102400 >/dev/null
fusefat -o rw+ "$work/fat.img" "$mnt" >/dev/null
tessvale_new_prefix "$WINEPREFIX"
ln -s "$mnt" "$WINEPREFIX/dosdevices/f:"
TV_FAT_DRIVE=F: wine "$exe" --gtest_filter='VersionsTest.OnADriveKeepingTwoSeconds*'
