#!/usr/bin/env bash
# The display goes away (the X server ends, an ssh -X session drops): under a running palette, with
# the start-up message box up, or while the start-up still asks the host its version. Each time the
# palette saves its settings as at close, says so in one line, and ends with a failure status rather
# than a crash.
source "$(dirname "$0")/lib.sh"
e2e_private_environment
pref="$XDG_CONFIG_HOME/korvane.pref"

# A display of its own for each case: Xvfb and openbox, whose process ids are left in XVFB_PID.
fresh_display() {
    local first=${#E2E_PIDS[@]}
    rm -f "$E2E_TMP/displayfd"
    e2e_start_display
    XVFB_PID=${E2E_PIDS[first]}
}

# Kills the X server under the palette and checks how it ended. The settings file was written with
# "\r\n" line ends, which the palette reads; a save writes "\n".
display_goes() { # what, folder
    : >"$E2E_TMP/korvane.err"
    kill -9 "$XVFB_PID"
    wait_until 15 palette_ended || fail "$1: the palette went on running without its display"
    local status=0
    wait "$E2E_PALETTE_PID" || status=$?
    [ "$status" -ne 0 ] || fail "$1: status 0 though the display went away"
    [ "$status" -lt 128 ] || fail "$1: ended by signal $((status - 128))"
    [ "$(grep -c . "$E2E_TMP/korvane.err")" -eq 1 ] || fail "$1: not one line: $(cat "$E2E_TMP/korvane.err")"
    grep -q '^korvane: .*display' "$E2E_TMP/korvane.err" || fail "$1: $(cat "$E2E_TMP/korvane.err")"
    [ "$(wc -l <"$pref")" -eq 5 ] || fail "$1: the settings file is not five lines: $(cat "$pref")"
    grep -q $'\r' "$pref" && fail "$1: the settings were not saved"
    [ "$(sed -n 5p "$pref")" = "$2" ] || fail "$1: the folder was not saved: $(cat "$pref")"
}

# Under a running palette, with the host stand-in.
fresh_display
e2e_start_host
folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/one.jsx"
printf '100\r\n100\r\n180\r\n300\r\n\r\n' >"$pref"
e2e_start_palette
xdotool windowmove --sync "$E2E_PALETTE" 200 150
sleep 0.3
display_goes "running" "$folder"
[ "$(sed -n 1p "$pref")" -ge 150 ] || fail "the palette's last place was not saved: $(cat "$pref")"
kill -9 "$E2E_HOST_PID" 2>/dev/null || true

# The start before the event loop runs, with the helper scripts faked.
bridge="$E2E_TMP/bridge"
mkdir -p "$bridge" "$E2E_TMP/empty"
printf '#!/bin/sh\necho Illustrator\n' >"$bridge/169-frontAppli"
printf '#!/bin/sh\nexit 0\n' >"$bridge/170-acctivemyapp"
printf '#!/bin/sh\nexit 0\n' >"$bridge/appleevent"

# The start-up message box up (a folder with nothing to list).
fresh_display
export KORVANE_BRIDGE="$bridge"
printf '#!/bin/sh\necho 14.0.0\n' >"$bridge/168-getAiVer"
chmod +x "$bridge"/*
printf '100\r\n100\r\n180\r\n300\r\n%s\r\n' "$E2E_TMP/empty" >"$pref"
e2e_launch_palette
wait_until 20 message_box_count_is 1 || fail "message box: none shown"
display_goes "message box" "$E2E_TMP/empty"

# The host's version still being asked.
fresh_display
export KORVANE_BRIDGE="$bridge"
printf '#!/bin/sh\ntouch "%s"\nsleep 2\necho 14.0.0\n' "$E2E_TMP/asked" >"$bridge/168-getAiVer"
printf '100\r\n100\r\n180\r\n300\r\n%s\r\n' "$folder" >"$pref"
e2e_launch_palette
wait_until 10 test -e "$E2E_TMP/asked" || fail "version: not asked"
display_goes "version asked" "$folder"
echo "ok"
