#!/usr/bin/env bash
# The palette shows itself only while the host or the palette is in front: another application's
# window hides it, the host's window brings it back within about a second. Bringing the host to the
# front after a message works through the window manager.
source "$(dirname "$0")/lib.sh"
e2e_start_display

folder=$(default_scripts_folder)
mkdir -p "$folder"
# A script whose file goes while its row stays: a link whose target is removed. The entry itself stays
# in the folder, so the list, which follows its folder, keeps the row.
touch "$E2E_TMP/gone-target.jsx"
ln -s "$E2E_TMP/gone-target.jsx" "$folder/gone.jsx"

e2e_start_host
host=$(window_of Illustrator Illustrator)
e2e_start_palette

e2e_start_other_application
wait_until 3 palette_hidden || fail "the palette stayed on screen behind another application"

activate "$host"
wait_until 3 palette_shown || fail "the palette did not come back with the host in front"

other=$(xdotool search --onlyvisible --class '^Xmessage$' | head -n1)
activate "$other"
wait_until 3 palette_hidden || fail "the palette did not hide the second time"
activate "$host"
wait_until 3 palette_shown || fail "the palette did not come back the second time"

# A row whose file has gone: the palette comes to the front with its message; once it is dismissed,
# the activate event brings the host back to the front, and no second message follows.
measure_rows
rm "$E2E_TMP/gone-target.jsx"
double_click_row 0
wait_until 5 message_box_count_is 1 || fail "no message for a missing script"
wait_until 3 active_class_is Korvane || fail "the message did not come to the front"
dismiss_message "$(message_boxes | head -n1)"
wait_until 5 message_box_count_is 0 || fail "the message did not go"
wait_until 3 active_class_is Illustrator || fail "the host did not come to the front after the message"
wait_until 3 palette_shown || fail "the palette is not shown with the host in front"
grep "korvane: bridge:" "$E2E_TMP/korvane.err" && fail "a bridge call failed with the host and the window manager running"
echo "ok"
