#!/usr/bin/env bash
# Standard error is a pipe whose reader has gone: the palette's next complaint must not end it. It
# still closes on the desktop's quit request with status 0 and writes its settings.
source "$(dirname "$0")/lib.sh"
e2e_start_display

bridge="$E2E_TMP/bridge"
mkdir -p "$bridge"
printf '#!/bin/sh\necho 14.0.0\n' >"$bridge/168-getAiVer"
printf '#!/bin/sh\nexec sh "%s"\n' "$E2E_TMP/front.sh" >"$bridge/169-frontAppli"
printf '#!/bin/sh\nexit 0\n' >"$bridge/170-acctivemyapp"
printf '#!/bin/sh\nexit 0\n' >"$bridge/appleevent"
chmod +x "$bridge"/*
echo 'echo Illustrator' >"$E2E_TMP/front.sh"
export KORVANE_BRIDGE="$bridge"
folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/one.jsx"

# The test holds the pipe's only read end on descriptor 3, so the palette can start writing to it;
# closing it leaves the palette's standard error with no reader.
mkfifo "$E2E_TMP/err.fifo"
exec 3<>"$E2E_TMP/err.fifo"
"$KORVANE" 2>"$E2E_TMP/err.fifo" 3<&- &
E2E_PALETTE_PID=$!
E2E_PIDS+=($E2E_PALETTE_PID)
wait_until 20 palette_window || fail "the palette did not appear"
E2E_PALETTE=$(palette_window)
exec 3<&-

# A failing frontAppli makes the palette write a line on standard error at the next tick.
echo "touch '$E2E_TMP/failed'; exit 1" >"$E2E_TMP/front.sh"
wait_until 10 test -e "$E2E_TMP/failed" || fail "frontAppli was not asked"
sleep 1 # the complaint is written once the helper has ended
kill -0 "$E2E_PALETTE_PID" 2>/dev/null || fail "the palette ended when its standard error had no reader"

kill -TERM "$E2E_PALETTE_PID"
wait_until 5 palette_ended || fail "the palette did not end on SIGTERM"
status=0
wait "$E2E_PALETTE_PID" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(sed -n 5p "$XDG_CONFIG_HOME/korvane.pref")" = "$folder" ] || fail "settings not written"
echo "ok"
