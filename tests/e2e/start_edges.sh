#!/usr/bin/env bash
# The first moments of a run. Started with a standard descriptor closed, the palette works with that
# descriptor on /dev/null (no file or connection takes its number) and quits as usual. A quit signal
# at any moment of the start (held until the program runs, as a program that blocks it and then
# starts the palette holds it) ends the run with status 0: the settings are written as at Close once
# the palette has opened, and left as they were when it had not.
source "$(dirname "$0")/lib.sh"
e2e_start_display

bridge="$E2E_TMP/bridge"
mkdir -p "$bridge"
printf '#!/bin/sh\necho 14.0.0\n' >"$bridge/168-getAiVer"
printf '#!/bin/sh\necho Illustrator\n' >"$bridge/169-frontAppli"
printf '#!/bin/sh\nexit 0\n' >"$bridge/170-acctivemyapp"
printf '#!/bin/sh\nexit 0\n' >"$bridge/appleevent"
chmod +x "$bridge"/*
export KORVANE_BRIDGE="$bridge"
pref="$XDG_CONFIG_HOME/korvane.pref"
scripts="$E2E_TMP/scripts"
mkdir -p "$scripts"
touch "$scripts/a.jsx"

# Ends the palette with `signal` and checks that it closed with status 0.
ended_cleanly() { # what, signal
    kill "-$2" "$E2E_PALETTE_PID" 2>/dev/null || true
    wait_until 10 palette_ended || fail "$1: the palette did not end on SIG$2"
    local status=0
    wait "$E2E_PALETTE_PID" || status=$?
    [ "$status" -eq 0 ] || fail "$1: exit status $status"
}

# A closed standard descriptor: it is /dev/null in the running palette, the palette shows, quits on
# SIGTERM and writes its settings. Standard error closed used to become the X connection.
for fd in 0 1 2; do
    printf '100\n100\n150\n200\n%s\n' "$scripts" >"$pref"
    case $fd in
    0) "$KORVANE" 0<&- 2>>"$E2E_TMP/korvane.err" & ;;
    1) "$KORVANE" 1>&- 2>>"$E2E_TMP/korvane.err" & ;;
    2) "$KORVANE" 2>&- & ;;
    esac
    E2E_PALETTE_PID=$!
    E2E_PIDS+=($E2E_PALETTE_PID)
    wait_until 20 palette_window || fail "descriptor $fd closed: the palette did not appear"
    [ "$(readlink "/proc/$E2E_PALETTE_PID/fd/$fd")" = /dev/null ] ||
        fail "descriptor $fd closed: it is $(readlink "/proc/$E2E_PALETTE_PID/fd/$fd") in the palette"
    xdotool windowmove --sync "$(palette_window)" 300 250
    sleep 0.3
    ended_cleanly "descriptor $fd closed" TERM
    [ "$(sed -n 5p "$pref")" = "$scripts" ] || fail "descriptor $fd closed: settings not written"
    [ "$(sed -n 1p "$pref")" -ge 250 ] || fail "descriptor $fd closed: the place was not saved: $(cat "$pref")"
done

# A quit signal during the start, `delay` seconds after the launch. The launcher blocks the quit
# signals and the palette is the program it then becomes: a signal sent before the palette's own
# code runs waits, as it does for any program started so.
launch_holding_quit_signals() {
    perl -MPOSIX -e 'sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGTERM, SIGINT, SIGHUP)) or die;
        exec @ARGV or die "exec: $!"' "$KORVANE" 2>>"$E2E_TMP/korvane.err" &
    E2E_PALETTE_PID=$!
    E2E_PIDS+=($E2E_PALETTE_PID)
    wait_until 10 quit_signals_held || fail "the launcher did not start"
}
# The launcher holds the quit signals, or has become the palette.
quit_signals_held() {
    [ "$(readlink "/proc/$E2E_PALETTE_PID/exe")" = "$(readlink -f "$KORVANE")" ] ||
        grep -q '^SigBlk:.*[1-9a-f]' "/proc/$E2E_PALETTE_PID/status"
}
before=$(printf '111\n122\n150\n200\n%s\n' "$scripts")
for signal in TERM INT HUP; do
    for delay in 0 0.03 0.06 0.1 0.15 0.25 0.4; do
        what="SIG$signal after ${delay}s"
        printf '%s\n' "$before" >"$pref"
        launch_holding_quit_signals
        sleep "$delay"
        ended_cleanly "$what" "$signal"
        lines=$(wc -l <"$pref")
        [ "$lines" -eq 5 ] || fail "$what: the settings file is $lines lines"
        [ "$(sed -n 5p "$pref")" = "$scripts" ] || fail "$what: folder saved as \"$(sed -n 5p "$pref")\""
        palette_window >/dev/null && fail "$what: a palette window is still shown"
    done
done
grep -q 'unhandled' "$E2E_TMP/korvane.err" && fail "$(cat "$E2E_TMP/korvane.err")"
echo "ok"
