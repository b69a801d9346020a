#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests (native unit tests, Windows-side
# tests under Wine, end-to-end tests of Tessvale.exe under Wine) in one ctest run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
source scripts/wine-env.sh
tessvale_ensure_display
trap '[ -n "${TESSVALE_XVFB_PID:-}" ] && kill $TESSVALE_XVFB_PID 2>/dev/null; true' EXIT
tessvale_template_prefix
# One ctest over both build trees, so the run ends with one summary line.
cat > build/CTestTestfile.cmake <<'CT'
subdirs(native)
subdirs(win)
CT
cd build
# Four at once on two cores: the end-to-end tests mostly wait on Wine, timers and media, and at
# -j 2 the cores stood idle a third of the run.
ctest -j 4 --output-on-failure --timeout 600 "$@"
