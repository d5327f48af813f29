#!/usr/bin/env bash
# The palette with i3, a tiling window manager: the palette floats rather than taking a tile beside
# the host, and a start and close without changes leave the settings file as it was.
source "$(dirname "$0")/lib.sh"
cat >"$E2E_TMP/i3.config" <<'CONFIG'
# i3 config file (v4)
font pango:monospace 8
CONFIG
e2e_start_display i3 -c "$E2E_TMP/i3.config"

folder="$E2E_TMP/scripts"
mkdir -p "$folder"
touch "$folder/one.jsx"
settings="$XDG_CONFIG_HOME/korvane.pref"
printf '%s\n' 120 140 170 240 "$folder" >"$settings"
cp "$settings" "$E2E_TMP/first.pref"

width() {
    xwininfo -id "$1" | sed -n 's/^ *Width: //p'
}

e2e_start_host
host=$(window_of Illustrator Illustrator)
host_width=$(width "$host")
e2e_start_palette
sleep 1 # the window manager's answer to the map
[ "$(width "$E2E_PALETTE")" -eq 170 ] || fail "the palette was tiled: $(xwininfo -id "$E2E_PALETTE")"
[ "$(width "$host")" -eq "$host_width" ] || fail "the host made room for the palette"

wmctrl -i -c "$E2E_PALETTE"
wait_until 10 palette_ended || fail "the palette did not end when closed"
cmp "$E2E_TMP/first.pref" "$settings" || fail "a start and close without changes moved the palette: $(cat "$settings")"
echo "ok"
