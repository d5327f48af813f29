#!/usr/bin/env bash
# The palette starts wherever an X display can be reached, Wayland sessions included (through
# XWayland); says in one line why not when none can; and runs once per user: a second launch brings
# the running palette forward and ends.
source "$(dirname "$0")/lib.sh"
e2e_private_environment

# No display at all: one clear line, a failure status, no crash.
status=0
env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-9 "$KORVANE" 2>"$E2E_TMP/nodisplay.err" || status=$?
[ "$status" -ne 0 ] && [ "$status" -lt 128 ] || fail "no display: status $status"
[ "$(wc -l <"$E2E_TMP/nodisplay.err")" -eq 1 ] || fail "no display: $(cat "$E2E_TMP/nodisplay.err")"
grep -q '^korvane: cannot reach an X display' "$E2E_TMP/nodisplay.err" || fail "no display: $(cat "$E2E_TMP/nodisplay.err")"

e2e_start_display
folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/one.jsx"
e2e_start_host

# A Wayland session, the user having chosen no platform: the palette comes up on X11.
unset QT_QPA_PLATFORM
export WAYLAND_DISPLAY=wayland-9 XDG_SESSION_TYPE=wayland
e2e_start_palette
export QT_QPA_PLATFORM=xcb

# Another application in front hides the palette; a second launch brings it forward and ends.
e2e_start_other_application
wait_until 3 palette_hidden || fail "the palette stayed on screen behind another application"
status=0
timeout 10 "$KORVANE" 2>"$E2E_TMP/second.err" || status=$?
[ "$status" -eq 0 ] || fail "the second launch ended with status $status: $(cat "$E2E_TMP/second.err")"
wait_until 3 palette_shown || fail "the second launch did not bring the palette forward"
wait_until 3 active_class_is Korvane || fail "the palette is not in front after the second launch"
[ "$(visible_windows_of_class Korvane | grep -c .)" -eq 1 ] || fail "more than one palette window"
kill -0 "$E2E_PALETTE_PID" || fail "the first palette ended"
echo "ok"
