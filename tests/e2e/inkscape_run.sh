#!/usr/bin/env bash
# Python scripts run in a real Inkscape: the palette installs its runner at start, a double-click on a
# .py row changes the open document as one undo step, a failing script is reported with its error and
# leaves the document as it was (and Inkscape shows nothing of its own), runs asked for quickly one
# after another all happen in order, a script that does not end can be stopped from the palette, and
# a palette that quits never leaves Inkscape held. Inkscape not running is said. A first start's
# example works.
source "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_private_session
here=$(cd "$(dirname "$0")" && pwd)

folder="$E2E_TMP/scripts"
mkdir -p "$folder"
cp "$here/inkscape/broken.py" "$here/inkscape/loop.py" "$here/inkscape/red.py" "$folder/"
cp "$here/inkscape/mark.py" "$folder/mark1.py"
cp "$here/inkscape/mark.py" "$folder/mark2.py"
cp "$here/inkscape/drawing.svg" "$E2E_TMP/drawing.svg"
printf '100\n60\n180\n200\n%s\n' "$folder" >"$XDG_CONFIG_HOME/korvane.pref"
# Rows, by name: broken.py, loop.py, mark1.py, mark2.py, red.py.
BROKEN=0 LOOP=1 MARK1=2 MARK2=3 RED=4

export KORVANE_REPORT_MESSAGES=1
# The palette shown and the front settled (the window manager passes through "no active window" on
# every focus change), so that a double-click lands on the list.
settled() { wait_until 10 palette_shown || fail "the palette is not shown"; sleep 0.5; }
e2e_start_host # the other host beside Inkscape: in front, it keeps the palette shown
e2e_start_palette
extensions="$XDG_CONFIG_HOME/inkscape/extensions"
test -f "$extensions/korvane_run.inx" && test -f "$extensions/korvane_run.py" ||
    fail "the runner was not installed in $extensions"
activate "$(window_of Illustrator Illustrator)"
wait_until 5 palette_shown || fail "the palette is not shown with the other host in front"
measure_rows

# Inkscape not running.
settled
double_click_row $RED
expect_message 10 "Inkscapeを起動してください。"

e2e_start_inkscape "$E2E_TMP/drawing.svg"
activate "$E2E_INKSCAPE_WINDOW"
wait_until 5 palette_shown || fail "the palette is not shown with Inkscape in front"

document() { inkscape_export "$E2E_TMP/now.svg" && tr '\n' ' ' <"$E2E_TMP/now.svg"; }
rect_is_red() { document | grep -q 'fill:red'; }

# A script changes the document, and one undo takes the change back.
settled
double_click_row $RED
wait_until 30 rect_is_red || fail "red.py did not change the document"
inkscape_action /document/1 undo
document | grep -q 'fill:red' && fail "one undo did not take red.py's change back"

# A failing script: its error in the palette's message, nothing of it in the document, no dialog of
# Inkscape's own.
settled
double_click_row $BROKEN
expect_message 30 "スクリプトを実行できませんでした: broken.py"
[[ "$(last_message)" == *"ValueError: broken on purpose"* ]] || fail "the error is not in the message: $(last_message)"
document | grep -q 'fill:green' && fail "the failing script's half-done change reached the document"
[ "$(xdotool search --onlyvisible --class '^Inkscape$' | grep -c .)" -eq 1 ] ||
    fail "Inkscape shows a window of its own beside its main window"

# Two runs asked for at once both happen, in the order asked.
settled
double_click_row $MARK1
double_click_row $MARK2
both_marks() { document | grep -q 'id="mark2"' && document | grep -q 'id="mark1"'; }
wait_until 30 both_marks || fail "not both quick runs changed the document: $(document)"
document | grep -q 'id="mark1".*id="mark2"' || fail "the runs did not happen in the order asked"

# A script that does not end: after the limit the palette offers to stop it; stopped, Inkscape answers
# again and the document is as it was.
before=$(document)
settled
double_click_row $LOOP
expect_message 45 "「loop.py」はまだ実行中です。" # its default button stops the run
wait_until 10 document || fail "Inkscape does not answer after the stop"
[ "$(document)" = "$before" ] || fail "the stopped script changed the document"
settled
double_click_row $RED
wait_until 30 rect_is_red || fail "a script after the stop did not run"

# The palette quits while a script runs: Inkscape is not left held.
settled
double_click_row $LOOP
sleep 2
kill -TERM "$E2E_PALETTE_PID"
wait_until 10 palette_ended || fail "the palette did not end"
wait_until 10 document || fail "Inkscape is held after the palette quit"

# A first start with no folder, and no other host to name one: the first-start folder's example acts
# on the drawing.
rm "$XDG_CONFIG_HOME/korvane.pref"
e2e_stop_host
e2e_start_palette
activate "$E2E_INKSCAPE_WINDOW"
wait_until 5 palette_shown || fail "the palette is not shown with Inkscape in front"
[ -f "$XDG_DATA_HOME/korvane/scripts/円を描く.py" ] || fail "no example in the first-start folder"
measure_rows
settled
double_click_row 1 # こんにちは.jsx, 円を描く.py
has_example_circle() { document | grep -q 'fill:#d40000'; }
wait_until 30 has_example_circle || fail "the example did not draw its circle"
echo "ok"
