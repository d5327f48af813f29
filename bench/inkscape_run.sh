#!/usr/bin/env bash
# A script run in Inkscape from the palette, against Inkscape running the same effect installed as an
# ordinary extension, activated over D-Bus as its own Extensions menu does. Both change the same
# drawing with the same inkex effect (a circle added), one run after another, interleaved, for
# `rounds` rounds (default 10); each is timed from its start to Inkscape's answer that the effect is
# done and the document changed:
# - Korvane: from the palette's double-click handler to the activation's reply (the palette's own
#   report, KORVANE_REPORT_RUNS), the double-click itself sent by xdotool; the palette is made the
#   active window before it, as the double-click's first press makes it: Inkscape redraws its window
#   when it loses the focus, and that work, which a click on any other window causes alike, is left
#   out of both sides;
# - Inkscape's own: from the D-Bus call to its reply (build/bench/dbus_activate).
# Prints both, median and min, and the ratio of the medians. Needs a build (build/korvane,
# build/bench/dbus_activate, build/host/korvane-host) and Inkscape.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
export KORVANE="$PWD/build/korvane" KORVANE_HOST="$PWD/build/host/korvane-host"
activate_tool="$PWD/build/bench/dbus_activate"
source tests/e2e/lib.sh
e2e_start_display
e2e_private_session

folder="$E2E_TMP/scripts"
mkdir -p "$folder"
cp tests/e2e/inkscape/mark.py "$folder/mark.py"
cp tests/e2e/inkscape/drawing.svg "$E2E_TMP/drawing.svg"
printf '100\n60\n180\n200\n%s\n' "$folder" >"$XDG_CONFIG_HOME/korvane.pref"

# The same effect as an ordinary extension of its own.
extensions="$XDG_CONFIG_HOME/inkscape/extensions"
mkdir -p "$extensions"
cp tests/e2e/inkscape/mark.py "$extensions/bench_mark.py"
cat >"$extensions/bench_mark.inx" <<'INX'
<?xml version="1.0" encoding="UTF-8"?>
<inkscape-extension xmlns="http://www.inkscape.org/namespace/inkscape/extension">
  <name>Bench mark</name>
  <id>io.github.korvane.bench.mark</id>
  <effect needs-live-preview="false"><object-type>all</object-type><effects-menu hidden="true"/></effect>
  <script><command location="inx" interpreter="python">bench_mark.py</command></script>
</inkscape-extension>
INX

export KORVANE_REPORT_RUNS=1
e2e_start_host
e2e_start_palette
activate "$(window_of Illustrator Illustrator)"
measure_rows
e2e_start_inkscape "$E2E_TMP/drawing.svg"
activate "$E2E_INKSCAPE_WINDOW"
wait_until 5 palette_shown || fail "the palette is not shown with Inkscape in front"

korvane_runs() { grep -c '^korvane: run ended: mark.py status 0 ' "$E2E_TMP/korvane.err" || true; }
korvane_runs_are() { [ "$(korvane_runs)" -ge "$1" ]; }
# One of each first, not timed: Python's and inkex's files come into the page cache.
"$activate_tool" org.inkscape.Inkscape /org/inkscape/Inkscape io.github.korvane.bench.mark.noprefs >/dev/null
double_click_row 0
wait_until 30 korvane_runs_are 1 || fail "the palette's run did not end"
wait_until 5 palette_shown || fail "the palette is not shown with Inkscape in front"

# A pause of a random length before each run, so that neither side meets Inkscape's own recurring
# work at the same moment every round.
pause() { sleep "0.$((RANDOM % 10))$((RANDOM % 10))"; }
own=()
for ((i = 1; i <= rounds; i++)); do
    pause
    own+=("$("$activate_tool" org.inkscape.Inkscape /org/inkscape/Inkscape io.github.korvane.bench.mark.noprefs)")
    activate "$E2E_PALETTE"
    sleep 0.5 # Inkscape's own work on losing the focus is over
    pause
    double_click_row 0
    wait_until 30 korvane_runs_are $((i + 1)) || fail "the palette's run $i did not end"
done
mapfile -t palette < <(sed -n 's/^korvane: run ended: mark.py status 0 \([0-9.]*\) ms$/\1/p' "$E2E_TMP/korvane.err" | tail -n "$rounds")

stats() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f %.1f\n", m, v[1] }'; }
read -r pm pmin < <(stats "${palette[@]}")
read -r om omin < <(stats "${own[@]}")
echo "double-click to changed document, $rounds rounds, ms"
echo "  korvane (runner)            median $pm  min $pmin"
echo "  inkscape's own (extension)  median $om  min $omin"
awk -v a="$pm" -v b="$om" 'BEGIN { printf "  ratio (median)              %.2f   goal <= 1.10\n", a / b }'
