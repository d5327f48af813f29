#!/usr/bin/env bash
# The desktop's quit request (SIGTERM) at any moment closes the palette once and promptly: during a
# slow start, with a message box up, while a script runs, with the folder dialog up. Each time the
# settings are written, the status is 0, and no helper is called after the request.
source "$(dirname "$0")/lib.sh"
e2e_start_display

bridge="$E2E_TMP/bridge"
calls="$E2E_TMP/calls"
mkdir -p "$bridge"
# Every helper notes its name in `calls`; the version and the script take as long as the test says.
helper() {
    printf '#!/bin/sh\necho %s >>"%s"\n%s\n' "$1" "$calls" "$2" >"$bridge/$1"
    chmod +x "$bridge/$1"
}
helper 169-frontAppli 'echo Illustrator'
helper 170-acctivemyapp 'exit 0'
helper 172-gojs 'sleep 60'
helper appleevent 'exit 0'
export KORVANE_BRIDGE="$bridge"
pref="$XDG_CONFIG_HOME/korvane.pref"
scripts="$E2E_TMP/scripts"

# Sends SIGTERM, marks the moment in the calls, and checks the palette's end.
quit_now() {
    echo TERM >>"$calls"
    kill -TERM "$E2E_PALETTE_PID"
    wait_until 3 palette_ended || fail "$1: the palette did not end on SIGTERM"
    local status=0
    wait "$E2E_PALETTE_PID" || status=$?
    [ "$status" -eq 0 ] || fail "$1: exit status $status"
    [ "$(wc -l <"$pref")" -eq 5 ] || fail "$1: the settings were not written"
    [ "$(sed -n 5p "$pref")" = "$2" ] || fail "$1: folder saved as \"$(sed -n 5p "$pref")\""
    local after
    after=$(sed -n '/^TERM$/,$p' "$calls" | grep -v '^TERM$' || true)
    [ -z "$after" ] || fail "$1: helpers called after the quit request: $after"
}

start_with() { # folder, version helper's body
    rm -f "$pref" "$calls"
    printf '100\n100\n150\n200\n%s\n' "$1" >"$pref"
    helper 168-getAiVer "$2"
    e2e_launch_palette
}

# During a slow start: the version question is given up, nothing more is asked.
mkdir -p "$scripts"
touch "$scripts/a.jsx"
start_with "$scripts" 'sleep 4; echo 14.0.0'
wait_until 5 grep -q getAiVer "$calls" || fail "start: the version was not asked"
quit_now "slow start" "$scripts"

# With the start-up message box up (a folder with nothing to list).
mkdir -p "$E2E_TMP/empty"
start_with "$E2E_TMP/empty" 'echo 14.0.0'
wait_until 20 message_box_count_is 1 || fail "message: no message box"
quit_now "message box" "$E2E_TMP/empty"

# While a script runs for a long time.
start_with "$scripts" 'echo 14.0.0'
wait_until 20 palette_window || fail "script: the palette did not appear"
E2E_PALETTE=$(palette_window)
measure_rows
double_click_row 0
wait_until 5 grep -q gojs "$calls" || fail "script: gojs was not called"
quit_now "running script" "$scripts"

# With the folder dialog up: no second palette, no second version question, no activate event.
start_with "$scripts" 'echo 14.0.0'
wait_until 20 palette_window || fail "dialog: the palette did not appear"
E2E_PALETTE=$(palette_window)
height=$(xwininfo -id "$E2E_PALETTE" | sed -n 's/^ *Height: //p')
xdotool mousemove --window "$E2E_PALETTE" 75 $((height - 12)) click 1
wait_until 10 palette_hidden || fail "dialog: the palette stayed up"
wait_until 10 message_box_count_is 1 || fail "dialog: no folder dialog"
quit_now "folder dialog" "$scripts"
[ "$(grep -c getAiVer "$calls")" -eq 1 ] || fail "dialog: the version was asked again"
echo "ok"
