#!/usr/bin/env bash
# What the palette says before it sends a run to a real Inkscape that cannot take one: with none
# running, that Inkscape must be started (and the bus is not asked to start it); with no
# document window, that a document must be opened (an effect activated then would crash Inkscape);
# without the runner (an Inkscape started before the palette installed it), that Inkscape must be
# started again. Each Inkscape is asked anew, whatever an earlier one had. Inkscape runs as a bus
# service with no window.
source "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_private_session
here=$(cd "$(dirname "$0")" && pwd)

folder="$E2E_TMP/scripts"
mkdir -p "$folder"
cp "$here/inkscape/red.py" "$folder/"
printf '100\n60\n180\n200\n%s\n' "$folder" >"$XDG_CONFIG_HOME/korvane.pref"

export KORVANE_REPORT_MESSAGES=1
e2e_start_host # in front, it keeps the palette shown
e2e_start_palette
activate "$(window_of Illustrator Illustrator)"
wait_until 5 palette_shown || fail "the palette is not shown with the host in front"
measure_rows

# Starts Inkscape with no window, its settings (and extensions) in the folder given.
start_service() {
    XDG_CONFIG_HOME="$1" e2e_launch_inkscape --gapplication-service
}
run_and_expect() {
    wait_until 10 palette_shown || fail "the palette is not shown"
    sleep 0.5
    double_click_row 0
    expect_message 10 "$1"
}

# Inkscape not running, even where the bus knows how to start it: the palette says so, and starts
# nothing.
mkdir -p "$XDG_DATA_HOME/dbus-1/services"
printf '#!/bin/sh\ntouch "%s"\n' "$E2E_TMP/started" >"$E2E_TMP/start-inkscape"
chmod +x "$E2E_TMP/start-inkscape"
printf '[D-BUS Service]\nName=org.inkscape.Inkscape\nExec=%s\n' "$E2E_TMP/start-inkscape" \
    >"$XDG_DATA_HOME/dbus-1/services/org.inkscape.Inkscape.service"
gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.ReloadConfig >/dev/null
run_and_expect "Inkscapeを起動してください。"
[ ! -e "$E2E_TMP/started" ] || fail "the bus was asked to start Inkscape"

# With the runner the palette installed, but no document window.
start_service "$XDG_CONFIG_HOME"
run_and_expect "Inkscapeで書類を開いてから、もう一度実行してください。"
e2e_stop_inkscape
wait_until 10 eval '! bus_name_owned org.inkscape.Inkscape' || fail "Inkscape did not leave the bus"

# Another Inkscape, whose extensions folder has no runner.
mkdir -p "$E2E_TMP/other-config"
start_service "$E2E_TMP/other-config"
run_and_expect "Inkscapeを一度終了して、起動し直してください。"
echo "ok"
