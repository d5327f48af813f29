#!/usr/bin/env bash
# A script the host could not run is not silent: with the host gone, a double-click brings the palette
# forward with a message that says why, then asks for the host to be started. A script that ran says
# nothing.
source "$(dirname "$0")/lib.sh"
e2e_start_display

folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/a.jsx"

e2e_start_host
e2e_start_palette
activate "$(window_of Illustrator Illustrator)"
wait_until 3 palette_shown || fail "the palette is not shown with the host in front"
measure_rows

double_click_row 0
wait_until 10 test -s "$E2E_TMP/journal" || fail "the host did not get the script"
[ "$(cat "$E2E_TMP/journal")" = "$(journal_record gojs "$folder/a.jsx")" ] || fail "journal: $(cat "$E2E_TMP/journal")"
sleep 1
message_box_count_is 0 || fail "a message for a script that ran"

e2e_stop_host
double_click_row 0
wait_until 10 message_box_count_is 1 || fail "no message for a script the host could not run"
wait_until 3 active_class_is Korvane || fail "the message did not come to the front"
grep -q "korvane: bridge: gojs: no host" "$E2E_TMP/korvane.err" || fail "the bridge did not say why"
first=$(message_boxes)
dismiss_message "$first"
second_box() {
    local box
    box=$(message_boxes | head -n1)
    [ -n "$box" ] && [ "$box" != "$first" ]
}
wait_until 5 second_box || fail "no message asking for the host after the first"
dismiss_message "$(message_boxes | head -n1)"
wait_until 5 message_box_count_is 0 || fail "the messages did not go"
kill -0 "$E2E_PALETTE_PID" || fail "the palette ended"
echo "ok"
