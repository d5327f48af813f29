#!/usr/bin/env bash
# A script run in GIMP from the palette, against the same script sent to GIMP directly as a batch
# command over D-Bus (BatchRun with Script-Fu's evaluator), as a user's own call would. Both invert
# the same image and then write a marker file, one run after another, interleaved, for `rounds`
# rounds (default 10); each is timed to the marker's close, that is, to the changed image:
# - Korvane: from the palette's double-click handler (the palette's own report, KORVANE_REPORT_RUNS,
#   on the system clock), the double-click itself sent by xdotool;
# - direct: from the D-Bus call (build/bench/gimp_batch).
# The marker's close is heard by inotify (gimp_batch --watch, gimp_batch). The palette is made the
# active window before each double-click, as the double-click's first press makes it: GIMP redraws
# its window when it loses the focus, and that work, which a click on any other window causes alike,
# is left out of both sides. Prints both, median and min, the ratio of the medians, and also when
# the palette heard that its run had ended. Needs a build (build/korvane, build/bench/gimp_batch,
# build/host/korvane-host) and GIMP.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
export KORVANE="$PWD/build/korvane" KORVANE_HOST="$PWD/build/host/korvane-host"
batch_tool="$PWD/build/bench/gimp_batch"
source tests/e2e/lib.sh
e2e_start_display
e2e_private_session

folder="$E2E_TMP/scripts"
marks="$E2E_TMP/marks"
mkdir -p "$folder" "$marks"
cat >"$folder/mark.scm" <<SCM
(gimp-image-undo-group-start korvane-image)
(gimp-drawable-invert korvane-drawable FALSE)
(gimp-image-undo-group-end korvane-image)
(gimp-displays-flush)
(let ((p (open-output-file "$marks/palette"))) (display "done" p) (close-output-port p))
SCM
sed "s|$marks/palette|$marks/direct|" "$folder/mark.scm" >"$E2E_TMP/direct.scm"
printf '100\n60\n180\n200\n%s\n' "$folder" >"$XDG_CONFIG_HOME/korvane.pref"
convert -size 640x480 xc:red PNG24:"$E2E_TMP/image.png"

"$batch_tool" --watch "$marks" >"$E2E_TMP/marks.log" &
E2E_PIDS+=($!)
export KORVANE_REPORT_RUNS=1
e2e_start_host
e2e_start_palette
activate "$(window_of Illustrator Illustrator)"
measure_rows
e2e_start_gimp "$E2E_TMP/image.png"
activate "$E2E_GIMP_WINDOW"
wait_until 5 palette_shown || fail "the palette is not shown with GIMP in front"
# The direct call names the image and its layer as the palette does.
direct="(define korvane-image 1) (define korvane-drawable (car (gimp-image-get-active-drawable 1))) (load \"$E2E_TMP/direct.scm\")"

korvane_runs() { grep -c '^korvane: run ended: mark.scm status 0 ' "$E2E_TMP/korvane.err" || true; }
korvane_runs_are() { [ "$(korvane_runs)" -ge "$1" ]; }
# One of each first, not timed.
"$batch_tool" "$direct" "$marks/direct" >/dev/null
double_click_row 0
wait_until 30 korvane_runs_are 1 || fail "the palette's run did not end"

# GIMP has work of its own that comes back at a steady pace; a pause of a random length before each
# run keeps either side from meeting it at the same moment every round.
pause() { sleep "0.$((RANDOM % 10))$((RANDOM % 10))"; }
own=()
for ((i = 1; i <= rounds; i++)); do
    pause
    own+=("$("$batch_tool" "$direct" "$marks/direct")")
    activate "$E2E_PALETTE"
    sleep 0.5
    pause
    double_click_row 0
    wait_until 30 korvane_runs_are $((i + 1)) || fail "the palette's run $i did not end"
done
# The palette's rounds: from each double-click to its marker's close.
mapfile -t asked < <(sed -n 's/^korvane: run asked: mark.scm at \([0-9.]*\)$/\1/p' "$E2E_TMP/korvane.err" | tail -n "$rounds")
mapfile -t marked < <(sed -n 's/^palette \([0-9.]*\)$/\1/p' "$E2E_TMP/marks.log" | tail -n "$rounds")
[ ${#asked[@]} -eq "$rounds" ] && [ ${#marked[@]} -eq "$rounds" ] || fail "not every round was seen"
palette=()
for ((i = 0; i < rounds; i++)); do
    palette+=("$(awk -v a="${asked[i]}" -v b="${marked[i]}" 'BEGIN { printf "%.1f", b - a }')")
done
mapfile -t heard < <(sed -n 's/^korvane: run ended: mark.scm status 0 \([0-9.]*\) ms$/\1/p' "$E2E_TMP/korvane.err" | tail -n "$rounds")

stats() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f %.1f\n", m, v[1] }'; }
echo "  rounds: palette ${palette[*]}; direct ${own[*]}" >&2
read -r pm pmin < <(stats "${palette[@]}")
read -r om omin < <(stats "${own[@]}")
read -r hm hmin < <(stats "${heard[@]}")
echo "double-click to changed image, $rounds rounds, ms"
echo "  korvane (palette)        median $pm  min $pmin"
echo "  direct (BatchRun)        median $om  min $omin"
awk -v a="$pm" -v b="$om" 'BEGIN { printf "  ratio (median)           %.2f   goal <= 1.10\n", a / b }'
echo "  the palette heard the end after: median $hm  min $hmin"
