#!/usr/bin/env bash
# The palette appears when the host comes to the front, each time of several switches between the
# host and another application, and hides again with the other in front. The time from the host
# becoming active to the palette's window being mapped is printed; bench/front_latency.sh measures it
# over 50 switches.
source "$(dirname "$0")/lib.sh"
e2e_start_display

folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/a.jsx"

e2e_start_host
e2e_start_palette
e2e_start_other_application
other=$E2E_OTHER
host=$(window_of Illustrator Illustrator)

"$FRONT_LATENCY_PROBE" "$E2E_PALETTE" "$host" "$other" 5 >"$E2E_TMP/times" ||
    fail "the palette did not follow the switches: $(cat "$E2E_TMP/times")"
echo "ms from the host's activation to the palette on screen: $(head -n5 "$E2E_TMP/times" | tr '\n' ' ')"
[ "$(grep -c '^[0-9.]*$' "$E2E_TMP/times")" -eq 5 ] || fail "not every switch was timed"
kill -0 "$E2E_PALETTE_PID" || fail "the palette ended"
echo "ok"
