#!/usr/bin/env bash
# Builds Korvane and starts the palette on the user's display.
#
# With no usable display it shows a demo instead and ends on its own: a virtual display (Xvfb with
# openbox), the host stand-in, and a small scripts folder in a temp folder; the palette lists it, a
# folder row is opened and a script handed to the host, and a screenshot is saved and its path printed.
# The demo touches none of the user's files: settings, the host's socket and the scripts all live in
# the temp folder, which goes when the demo ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target korvane korvane-host

if [ -n "${DISPLAY:-}" ] && xprop -root >/dev/null 2>&1; then
    exec build/korvane "$@"
fi

echo "No display: running the demo on a virtual one."
screenshot="$PWD/build/demo-screenshot.png"
export KORVANE="$PWD/build/korvane" KORVANE_HOST="$PWD/build/host/korvane-host"
# The end-to-end tests' harness: display, host and palette started, and all ended when this exits.
source tests/e2e/lib.sh
e2e_start_display

folder=$(default_scripts_folder) # where the palette looks for the host version it is told
mkdir -p "$folder/03 書き出し"
printf 'alert("はじめに");\n' >"$folder/01 はじめに.jsx"
printf '(* 整列 *)\n' >"$folder/02 オブジェクトの整列.scpt"
printf '// PDF\n' >"$folder/03 書き出し/PDFで保存.jsx"
printf '// PNG\n' >"$folder/03 書き出し/PNGで保存.jsx"
printf 'メモ\n' >"$folder/メモ.txt"

e2e_start_host
e2e_start_palette
measure_rows
double_click_row 2 # opens "03 書き出し"
double_click_row 3 # hands "PDFで保存.jsx" to the host
handed() { [ -s "$E2E_TMP/journal" ]; }
wait_until 10 handed || fail "the script did not reach the host"
activate "$(window_of Illustrator Illustrator)"
wait_until 5 palette_shown || fail "the palette is not shown with the host in front"
sleep 0.5 # let both windows finish painting
import -window root "$screenshot"
echo "The host was handed: $(cut -d' ' -f3- "$E2E_TMP/journal")"
echo "Screenshot: $screenshot"
