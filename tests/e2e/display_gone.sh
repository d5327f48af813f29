#!/usr/bin/env bash
# The display goes away under a running palette (the X server ends, an ssh -X session drops): the
# palette saves its settings as at close, says so, and ends with a failure status rather than a crash.
source "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_start_host
folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/one.jsx"
e2e_start_palette
xdotool windowmove --sync "$E2E_PALETTE" 200 150

kill -9 "${E2E_PIDS[0]}" # Xvfb
wait_until 10 palette_ended || fail "the palette went on running without its display"
status=0
wait "$E2E_PALETTE_PID" || status=$?
[ "$status" -ne 0 ] || fail "status 0 though the display went away"
[ "$status" -lt 128 ] || fail "ended by signal $((status - 128))"
grep -q 'korvane: .*display' "$E2E_TMP/korvane.err" || fail "no word on standard error: $(cat "$E2E_TMP/korvane.err")"
pref="$XDG_CONFIG_HOME/korvane.pref"
[ "$(wc -l <"$pref")" -eq 5 ] || fail "the settings file is not five lines: $(cat "$pref")"
[ "$(sed -n 5p "$pref")" = "$folder" ] || fail "the folder was not saved: $(cat "$pref")"
[ "$(sed -n 1p "$pref")" -ge 150 ] || fail "the palette's last place was not saved: $(cat "$pref")"
echo "ok"
