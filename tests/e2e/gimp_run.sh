#!/usr/bin/env bash
# Script-Fu scripts run in a real GIMP: GIMP not running is said; with two images open a .scm row acts
# on the image of the window in front only, whichever it is, and as one undo step; a file name with
# quotes and parentheses is only a name; a failing script is reported with GIMP's error text; a script
# that does not end can be stopped from the palette and GIMP runs scripts afterwards.
source "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_private_session
here=$(cd "$(dirname "$0")" && pwd)

folder="$E2E_TMP/scripts"
mkdir -p "$folder"
cp "$here/gimp/broken.scm" "$here/gimp/fill.scm" "$here/gimp/loop.scm" "$folder/"
cp "$here/gimp/blue.scm" "$folder/"'z "q) 名.scm'
printf '100\n60\n180\n200\n%s\n' "$folder" >"$XDG_CONFIG_HOME/korvane.pref"
# Rows, by name: broken.scm, fill.scm, loop.scm, z "q) 名.scm.
BROKEN=0 FILL=1 LOOP=2 BLUE=3
convert -size 48x40 xc:red PNG24:"$E2E_TMP/a.png"
convert -size 60x50 xc:red PNG24:"$E2E_TMP/b.png"
RED='#(255 0 0)' GREEN='#(0 255 0)' BLUE_PIXEL='#(0 0 255)'

export KORVANE_REPORT_MESSAGES=1
settled() { wait_until 10 palette_shown || fail "the palette is not shown"; sleep 0.5; }
e2e_start_host # in front until GIMP runs, it keeps the palette shown
e2e_start_palette
activate "$(window_of Illustrator Illustrator)"
wait_until 5 palette_shown || fail "the palette is not shown with the other host in front"
measure_rows

# GIMP not running.
settled
double_click_row $FILL
expect_message 10 "GIMPを起動してください。"

# Two images; b (image 2) is the one in front.
e2e_start_gimp "$E2E_TMP/a.png" "$E2E_TMP/b.png"
gimp_title() { xdotool getwindowname "$E2E_GIMP_WINDOW"; }
wait_until 60 eval '[[ "$(gimp_title)" == "[b]"*"-2."* ]]' || fail "GIMP does not show image 2: $(gimp_title)"
activate "$E2E_GIMP_WINDOW"
sleep 1.5 # past the watcher's tick: the palette stays because GIMP is a host, not because it was shown
palette_shown || fail "the palette is not shown with GIMP in front"
pixel_is() { [ "$(gimp_pixel "$1")" = "$2" ]; }

settled
double_click_row $FILL
wait_until 30 pixel_is 2 "$GREEN" || fail "fill.scm did not change the image in front: $(gimp_pixel 2)"
pixel_is 1 "$RED" || fail "fill.scm changed the other image: $(gimp_pixel 1)"
# One undo takes the whole run back.
activate "$E2E_GIMP_WINDOW"
xdotool key --window "$E2E_GIMP_WINDOW" ctrl+z
wait_until 10 pixel_is 2 "$RED" || fail "one undo did not take fill.scm's change back: $(gimp_pixel 2)"

# Image 1 brought in front (a view of its own): the next run acts on it; the odd file name is a name.
gimp_batch "(gimp-display-new 1)"
wait_until 30 eval '[[ "$(gimp_title)" == "[a]"*"-1."* ]]' || fail "GIMP does not show image 1: $(gimp_title)"
activate "$E2E_GIMP_WINDOW"
settled
double_click_row $BLUE
wait_until 30 pixel_is 1 "$BLUE_PIXEL" || fail "the odd-named script did not change image 1: $(gimp_pixel 1)"
pixel_is 2 "$RED" || fail "the odd-named script changed image 2: $(gimp_pixel 2)"

# A failing script: GIMP's own words for the error.
settled
double_click_row $BROKEN
expect_message 30 "スクリプトを実行できませんでした: broken.scm\nError: ($folder/broken.scm : 3)"
[[ "$(last_message)" == *"unbound variable: no-such-procedure"* ]] || fail "GIMP's error is not said: $(last_message)"

# A script that does not end: after the limit the palette offers to stop it; stopped, GIMP runs the
# next script.
settled
double_click_row $LOOP
expect_message 45 "「loop.scm」はまだ実行中です。" # its default button stops the run
activate "$E2E_GIMP_WINDOW"
settled
double_click_row $FILL
wait_until 30 pixel_is 1 "$GREEN" || fail "a script after the stop did not run: $(gimp_pixel 1)"
echo "ok"
