#!/usr/bin/env bash
# The list follows its folder: a script added to an open folder and another at the top show without a
# restart, with the folder row still open, and the new row runs.
source "$(dirname "$0")/lib.sh"
e2e_start_display

folder=$(default_scripts_folder)
mkdir -p "$folder/Tools"
touch "$folder/b.jsx" "$folder/Tools/a.jsx"

e2e_start_host
e2e_start_palette
activate "$(window_of Illustrator Illustrator)"
wait_until 3 palette_shown || fail "the palette is not shown with the host in front"
measure_rows

# Rows: b.jsx, Tools, blank. Opening Tools: b.jsx, Tools, a.jsx, blank, blank.
double_click_row 1
sleep 0.5
touch "$folder/Tools/new.jsx" "$folder/c.jsx"
# Rows now: b.jsx, c.jsx, Tools, a.jsx, new.jsx, blank, blank; row 4 is a blank row until then.
ran_new() {
    double_click_row 4
    sleep 0.3
    grep -q "Tools/new.jsx" "$E2E_TMP/journal" 2>/dev/null
}
wait_until 10 ran_new || fail "the new script did not show below its open folder"
[ "$(cat "$E2E_TMP/journal")" = "$(journal_record gojs "$folder/Tools/new.jsx")" ] ||
    fail "journal: $(cat "$E2E_TMP/journal")"
double_click_row 1
wait_until 5 grep -q "c.jsx" "$E2E_TMP/journal" || fail "the new top-level script did not show"
message_box_count_is 0 || fail "a message while following the folder"
echo "ok"
