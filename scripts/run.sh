#!/usr/bin/env bash
# Builds Tessvale and starts it under Wine on a virtual desktop, with the given arguments.
# Uses $DISPLAY when set, else starts an Xvfb. The Wine prefix lives in build/wineprefix.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
source scripts/wine-env.sh
tessvale_ensure_display
export WINEPREFIX=${WINEPREFIX:-$PWD/build/wineprefix}
[ -f "$WINEPREFIX/system.reg" ] || tessvale_new_prefix "$WINEPREFIX"
echo "Tessvale on display $DISPLAY (prefix $WINEPREFIX)"
rc=0
wine explorer /desktop=Tessvale,1024x768 build/win/Tessvale.exe "$@" || rc=$?
wineserver -w
[ -n "${TESSVALE_XVFB_PID:-}" ] && kill "$TESSVALE_XVFB_PID" 2>/dev/null
exit $rc
