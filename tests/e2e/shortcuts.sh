#!/usr/bin/env bash
# A script's shortcut, kept in the shortcuts file, runs the script in the host while the host is in
# front, whatever the state of Caps Lock; with another application in front the same keys reach that
# application and run nothing; a shortcut of a script that is gone shows the palette's not-found
# message; after a restart the shortcut still works.
source "$(dirname "$0")/lib.sh"
e2e_start_display

folder=$(default_scripts_folder)
mkdir -p "$folder/整列 ツール"
script="$folder/整列 ツール/中央 'q' \$(touch pwned).jsx"
touch "$script" "$folder/other.jsx"
printf 'Ctrl+Alt+J\t%s\t%s\nF8\t%s\tgone.jsx\n' "$folder" "整列 ツール/${script##*/}" "$folder" \
    >"$XDG_CONFIG_HOME/korvane-shortcuts"
cp "$XDG_CONFIG_HOME/korvane-shortcuts" "$E2E_TMP/shortcuts.before"

journal="$E2E_TMP/journal"
records_are() {
    [ "$(grep -c . "$journal" 2>/dev/null)" -eq "$1" ]
}
expected_records() {
    local k
    for ((k = 0; k < $1; k++)); do
        journal_record gojs "$script"
    done
}

# The keys are taken at the watcher's first look at the host in front. A press before that reaches
# the host, which ignores keys, so the test presses until one run is recorded; each press is given
# time to be recorded before the next, so that exactly one is.
press_until_recorded() {
    local count=$1
    for _ in $(seq 1 20); do
        xdotool key --clearmodifiers ctrl+alt+j
        if wait_until 1 records_are "$count"; then
            return 0
        fi
    done
    return 1
}

e2e_start_host
host=$(window_of Illustrator Illustrator)
e2e_start_palette
activate "$host"
wait_until 3 palette_shown || fail "the palette is not shown with the host in front"
press_until_recorded 1 || fail "the shortcut did not run its script with the host in front"

# Caps Lock on: the keys are held in every state of the locks.
xdotool key Caps_Lock
press_until_recorded 2 || fail "the shortcut did not work with Caps Lock on"
xdotool key Caps_Lock

# Another application in front, one that writes down the keys it gets (xev, whose window has no
# class): its own window gets the keys, the palette runs nothing.
xev -name other -event keyboard >"$E2E_TMP/xev.out" 2>&1 &
E2E_PIDS+=($!)
other_window() {
    xdotool search --onlyvisible --name '^other$' 2>/dev/null | head -n1 | grep .
}
wait_until 10 other_window || fail "the other application's window did not appear"
other=$(other_window)
activate "$other"
wait_until 3 palette_hidden || fail "the palette stayed on screen behind another application"
got_the_keys() {
    grep -q 'keysym 0x6a, j' "$E2E_TMP/xev.out"
}
for _ in $(seq 1 20); do
    xdotool key --clearmodifiers ctrl+alt+j
    if wait_until 1 got_the_keys; then
        break
    fi
done
got_the_keys || fail "the keys did not reach the application in front"
grep -A2 'KeyPress' "$E2E_TMP/xev.out" | grep -q 'state 0xc' ||
    fail "the application in front did not see Ctrl and Alt with the key: $(cat "$E2E_TMP/xev.out")"
expected_records 2 >"$E2E_TMP/expected"
cmp "$E2E_TMP/expected" "$journal" || fail "a run was recorded while another application was in front"

# A script that is gone: the palette's not-found message, and nothing handed to the host.
activate "$host"
wait_until 3 palette_shown || fail "the palette did not come back with the host in front"
for _ in $(seq 1 20); do
    xdotool key --clearmodifiers F8
    if wait_until 1 message_box_count_is 1; then
        break
    fi
done
message_box_count_is 1 || fail "no message for the shortcut of a script that is gone"
dismiss_message "$(message_boxes | head -n1)"
wait_until 5 message_box_count_is 0 || fail "the message did not go"

# Close and start again: the shortcut is still there and still works.
wmctrl -i -c "$E2E_PALETTE"
wait_until 10 palette_ended || fail "the palette did not end when closed"
cmp "$E2E_TMP/shortcuts.before" "$XDG_CONFIG_HOME/korvane-shortcuts" || fail "the shortcuts file changed"
e2e_start_palette
activate "$host"
wait_until 3 palette_shown || fail "the palette is not shown with the host in front after the restart"
press_until_recorded 3 || fail "the shortcut did not work after a restart"

expected_records 3 >"$E2E_TMP/expected"
cmp "$E2E_TMP/expected" "$journal" || fail "the host's journal differs: $(cat -A "$journal")"
[ ! -e pwned ] && [ ! -e "$folder/pwned" ] || fail "a path was run as shell text"
grep -q "cannot be used" "$E2E_TMP/korvane.err" && fail "a shortcut could not be taken: $(cat "$E2E_TMP/korvane.err")"
echo "ok"
