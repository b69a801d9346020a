# Shared Wine set-up for the scripts; source it.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
export WINEARCH=win32
TESSVALE_ROOT=${TESSVALE_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
# The template prefix is named after what goes into it (Wine's version and its font files), so a
# template made before fonts-wine was installed, or by another Wine, is never reused.
tessvale_template_key() {
  { wine --version 2>/dev/null; ls /usr/share/wine/fonts 2>/dev/null; } | md5sum | cut -c1-12
}
TESSVALE_WINE_TEMPLATE=${TESSVALE_WINE_TEMPLATE:-/tmp/tessvale-wine-template-$(tessvale_template_key)}
export TESSVALE_WINE_TEMPLATE

# Starts an Xvfb when no display is set; it goes when the calling shell ends.
tessvale_ensure_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then return 0; fi
  if [ -n "${DISPLAY:-}" ] && [ ! -x "$(command -v xdpyinfo)" ]; then return 0; fi
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    TESSVALE_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && return 0; sleep 0.1; done
  done
  echo "could not start Xvfb" >&2
  return 1
}

# Makes the template prefix once (about 10 s), so each run copies it instead.
tessvale_template_prefix() {
  if [ ! -f "$TESSVALE_WINE_TEMPLATE/system.reg" ]; then
    local tmp
    tmp=$(mktemp -d "${TESSVALE_WINE_TEMPLATE}.XXXXXX")
    WINEPREFIX=$tmp wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX=$tmp wineserver -w
    # Wine's own fonts into the prefix: without Marlett the caption buttons show letters, and
    # without Tahoma dialogs fall back to a wider font.
    if [ -d /usr/share/wine/fonts ]; then
      cp -n /usr/share/wine/fonts/*.ttf "$tmp/drive_c/windows/Fonts/"
    else
      echo "warning: fonts-wine is not installed; windows will use a fallback font" >&2
    fi
    if [ ! -f "$TESSVALE_WINE_TEMPLATE/system.reg" ]; then
      rm -rf "$TESSVALE_WINE_TEMPLATE"
      mv "$tmp" "$TESSVALE_WINE_TEMPLATE" 2>/dev/null || rm -rf "$tmp"
    else
      rm -rf "$tmp"
    fi
  fi
}

# Fills $1 with a fresh copy of the template prefix.
tessvale_new_prefix() {
  tessvale_template_prefix
  mkdir -p "$1"
  # Hard links keep the copy fast (the prefix is 600 MB); the files Wine rewrites in place are
  # copied for real so no run changes the template.
  cp -al "$TESSVALE_WINE_TEMPLATE/." "$1/"
  rm -f "$1/wineserver"
  find "$1" -type f \( -name '*.reg' -o -name '*.ini' -o -name '*.dat' \) -print0 |
    while IFS= read -r -d '' f; do cp --remove-destination "$f" "$f.tmp" && mv "$f.tmp" "$f"; done
}
