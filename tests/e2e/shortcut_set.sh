#!/usr/bin/env bash
# A user gives a script a shortcut as a user would: the row's context menu, ショートカットを設定…,
# the keys pressed in the dialog, Return. The shortcut is kept in the shortcuts file, and with the host
# in front the keys run the script in the host.
source "$(dirname "$0")/lib.sh"
e2e_start_display

folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/a.jsx" "$folder/b.jsx"
journal="$E2E_TMP/journal"

e2e_start_host
host=$(window_of Illustrator Illustrator)
e2e_start_palette
activate "$host"
wait_until 3 palette_shown || fail "the palette is not shown with the host in front"
measure_rows

# The menu of a.jsx: 実行, ショートカットを設定…, …
xdotool mousemove --window "$E2E_PALETTE" 30 $((ROW_TOP + ROW_HEIGHT / 2)) click 3
sleep 0.5
xdotool key Down Down Return
wait_until 10 message_box_count_is 1 || fail "the shortcut dialog did not open"
dialog=$(message_boxes | head -n1)
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
sleep 0.3
xdotool key --clearmodifiers ctrl+alt+k
sleep 0.3
xdotool key Return
wait_until 5 message_box_count_is 0 || fail "the dialog stayed open"
saved() { grep -qP '^Ctrl\+Alt\+K\t\Q'"$folder"'\E\ta\.jsx$' "$XDG_CONFIG_HOME/korvane-shortcuts"; }
wait_until 5 saved || fail "not kept: $(cat "$XDG_CONFIG_HOME/korvane-shortcuts" 2>&1)"

# With the host in front the keys run the script in the host.
activate "$host"
ran() {
    xdotool key --clearmodifiers ctrl+alt+k
    wait_until 1 grep -qF "$(journal_record gojs "$folder/a.jsx")" "$journal"
}
wait_until 15 ran || fail "the new shortcut did not run the script: $(cat "$journal" 2>&1)"
echo "ok"
