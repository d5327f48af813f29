#!/usr/bin/env bash
# Closing the palette writes the settings file; the next start puts the window back where it was, at
# the same size, listing the same folder.
source "$(dirname "$0")/lib.sh"
e2e_start_display

folder="$E2E_TMP/scripts folder"
mkdir -p "$folder"
touch "$folder/one.jsx"
settings="$XDG_CONFIG_HOME/korvane.pref"
printf '%s\n' 120 140 170 240 "$folder" >"$settings"

geometry() {
    window_geometry "$E2E_PALETTE"
}
geometry_is() {
    [ "$(geometry)" = "$1" ]
}
close_palette() {
    # The window manager's close request, as the title bar's close button sends it.
    wmctrl -i -c "$E2E_PALETTE"
    wait_until 10 palette_ended || fail "the palette did not end when closed"
    # A clean end: status 0, which also means no sanitizer report in an instrumented build.
    local status=0
    wait "$E2E_PALETTE_PID" || status=$?
    [ "$status" -eq 0 ] || fail "the palette ended with status $status"
}

e2e_start_host
e2e_start_palette
# Somewhere else, at another size, as a user would leave it.
xdotool windowsize "$E2E_PALETTE" 230 310
xdotool windowmove "$E2E_PALETTE" 400 180
moved() {
    local now
    now=$(geometry)
    [ "${now##* }" = 310 ] && [ "$now" != "$start" ]
}
start="0 0 0 0"
wait_until 5 moved || fail "the window manager did not move and resize the palette: $(geometry)"
sleep 0.3 # let the last configure notifications settle before reading the bounds that get saved
left=$(geometry)
close_palette

[ "$(wc -l <"$settings")" -eq 5 ] || fail "the settings file does not hold five lines: $(cat -A "$settings")"
[ "$(sed -n 5p "$settings")" = "$folder" ] || fail "the folder was not saved: $(cat -A "$settings")"
# The file holds the content area's bounds: the window's, less the menu bar at its top.
read -r x y w h <<<"$left"
{ read -r saved_left; read -r saved_top; read -r saved_width; read -r saved_height; } <"$settings"
bar=$((saved_top - y))
[ "$saved_left" -eq "$x" ] && [ "$saved_width" -eq "$w" ] && [ "$bar" -ge 0 ] && [ "$bar" -lt 60 ] &&
    [ $((saved_height + bar)) -eq "$h" ] ||
    fail "the saved bounds are not the palette's ($left): $(cat -A "$settings")"
cp "$settings" "$E2E_TMP/first.pref"

e2e_start_palette
wait_until 5 geometry_is "$left" || fail "the palette came back at $(geometry), not at $left"
close_palette
cmp "$E2E_TMP/first.pref" "$settings" || fail "a start and close without changes moved the palette"
echo "ok"
