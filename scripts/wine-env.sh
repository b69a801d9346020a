# Shared Wine set-up for the scripts; source it. The set-up itself is scripts/wineenv.py, which the
# end-to-end tests import too, so the shell and the tests prepare Wine the same way.
TESSVALE_ROOT=${TESSVALE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
# WINEDEBUG, WINEDLLOVERRIDES (kept when set), WINEARCH and TESSVALE_WINE_TEMPLATE: the template
# prefix, named after Wine's version and fonts.
eval "$(python3 "$TESSVALE_ROOT/scripts/wineenv.py" shell-env)"

# Starts an Xvfb when no display is set, its process id in TESSVALE_XVFB_PID for the caller to end.
tessvale_ensure_display() {
  local settings
  settings=$(python3 "$TESSVALE_ROOT/scripts/wineenv.py" ensure-display) || return 1
  eval "$settings"
}

# Makes the template prefix once (about 10 s), so each run copies it instead.
tessvale_template_prefix() {
  python3 "$TESSVALE_ROOT/scripts/wineenv.py" template
}

# Fills $1 with a fresh copy of the template prefix.
tessvale_new_prefix() {
  python3 "$TESSVALE_ROOT/scripts/wineenv.py" new-prefix "$1"
}
