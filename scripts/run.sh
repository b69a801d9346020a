#!/usr/bin/env bash
# Builds Tessvale and starts it under Wine on a virtual desktop, with the given arguments.
# Uses $DISPLAY when set, else starts an Xvfb. The Wine prefix lives in build/wineprefix.
#   --demo   shows it at work in a fresh prefix of its own (scripts/demo.py): lists a sample
#            folder, backs it up and prints what was copied; without a display it saves pictures
#            of its windows.
# Only what it runs is built (the program, and for the demo the window driver); scripts/build.sh
# builds everything, tests included.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ "${1:-}" = "--demo" ]; then
  cmake --build build/win -j "$(nproc)" --target Tessvale tvdriver
  source scripts/wine-env.sh
  exec python3 scripts/demo.py
fi
cmake --build build/win -j "$(nproc)" --target Tessvale
source scripts/wine-env.sh
tessvale_ensure_display
export WINEPREFIX=${WINEPREFIX:-$PWD/build/wineprefix}
if [ -f "$WINEPREFIX/system.reg" ]; then
  # A prefix made before Wine's fonts were installed gets them now; its settings stay.
  if [ -d /usr/share/wine/fonts ] && [ -d "$WINEPREFIX/drive_c/windows/Fonts" ]; then
    cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  fi
else
  tessvale_new_prefix "$WINEPREFIX"
fi
if [ "$*" = "" ] || [ "$*" = "/b" ]; then
  echo "Tip: bash scripts/run.sh --demo shows Tessvale backing up a sample folder."
fi
echo "Tessvale on display $DISPLAY (prefix $WINEPREFIX)"
rc=0
wine explorer /desktop=Tessvale,1024x768 build/win/Tessvale.exe "$@" || rc=$?
wineserver -w
[ -n "${TESSVALE_XVFB_PID:-}" ] && kill "$TESSVALE_XVFB_PID" 2>/dev/null
exit $rc
