#!/usr/bin/env bash
# Runs a Windows program under Wine in a throwaway prefix (or $WINEPREFIX when set), on a display.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
tessvale_ensure_display
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d /tmp/tessvale-prefix.XXXXXX)
  export WINEPREFIX
  tessvale_new_prefix "$WINEPREFIX"
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"; [ -n "${TESSVALE_XVFB_PID:-}" ] && kill $TESSVALE_XVFB_PID 2>/dev/null; true' EXIT
fi
rc=0
wine "$@" || rc=$?
exit $rc
