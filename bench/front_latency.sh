#!/usr/bin/env bash
# How soon the palette appears once the host comes to the front: on Xvfb with openbox, 50 switches
# from another application to the host, each timed from the window manager's change of the active
# window (as every client hears it) to the palette's window being mapped. Prints each time, then the
# median and the worst. Builds nothing.
#
#   bench/front_latency.sh [path/to/korvane [path/to/korvane-host [path/to/front_latency_probe]]]
#   (SWITCHES=50)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export KORVANE=$(realpath "${1:-$here/build/korvane}")
export KORVANE_HOST=$(realpath "${2:-$here/build/host/korvane-host}")
probe=$(realpath "${3:-$here/build/tests/e2e/front_latency_probe}")
switches=${SWITCHES:-50}
[ -x "$KORVANE" ] && [ -x "$KORVANE_HOST" ] && [ -x "$probe" ] ||
    { echo "build korvane, korvane-host and front_latency_probe first" >&2; exit 2; }

source "$here/tests/e2e/lib.sh"
e2e_start_display
folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/a.jsx"

e2e_start_host
e2e_start_palette
e2e_start_other_application
other=$E2E_OTHER
host=$(window_of Illustrator Illustrator)

"$probe" "$E2E_PALETTE" "$host" "$other" "$switches" >"$E2E_TMP/times" || fail "the probe failed"
echo "ms from the host becoming active to the palette on screen, $switches switches:"
grep -v '^[a-z]' "$E2E_TMP/times" | xargs -n 20 | sed 's/^/  /'
awk '/^median/ { printf "  median %8.1f ms  (goal: under 50 ms)\n", $2 } /^worst/ { printf "  worst  %8.1f ms\n", $2 }' "$E2E_TMP/times"
