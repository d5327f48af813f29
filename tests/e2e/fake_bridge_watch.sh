#!/usr/bin/env bash
# The real palette behind a KORVANE_BRIDGE folder: it hides and shows as the answer of frontAppli
# changes, whatever window is really in front, and the start-up version picks the default folder.
source "$(dirname "$0")/lib.sh"
e2e_start_display

bridge="$E2E_TMP/bridge"
mkdir -p "$bridge"
printf '#!/bin/sh\necho 14.0.0\n' >"$bridge/168-getAiVer"
printf '#!/bin/sh\ncat "%s"\n' "$E2E_TMP/front" >"$bridge/169-frontAppli"
printf '#!/bin/sh\nexit 0\n' >"$bridge/170-acctivemyapp"
printf '#!/bin/sh\nexit 0\n' >"$bridge/appleevent"
chmod +x "$bridge"/*
export KORVANE_BRIDGE="$bridge"
echo Illustrator >"$E2E_TMP/front"

folder=$(default_scripts_folder)
mkdir -p "$folder"
touch "$folder/one.jsx"

e2e_start_palette
for answer in Finder Korvane "" ILLUSTRATOR "Adobe Illustrator" korvane; do
    echo "$answer" >"$E2E_TMP/front"
    case "$answer" in
        Korvane | korvane | ILLUSTRATOR) wait_until 3 palette_shown || fail "hidden for \"$answer\"" ;;
        *) wait_until 3 palette_hidden || fail "shown for \"$answer\"" ;;
    esac
done
[ ! -s "$E2E_TMP/korvane.err" ] || fail "unexpected complaints: $(cat "$E2E_TMP/korvane.err")"

# The desktop's quit request (SIGTERM at logout) closes the palette like its close button: the
# settings are written and the program ends with status 0.
kill -TERM "$E2E_PALETTE_PID"
wait_until 5 palette_ended || fail "the palette did not end on SIGTERM"
status=0
wait "$E2E_PALETTE_PID" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
[ "$(sed -n 5p "$XDG_CONFIG_HOME/korvane.pref")" = "$folder" ] || fail "settings not written on SIGTERM"
[ "$(wc -l <"$XDG_CONFIG_HOME/korvane.pref")" -eq 5 ] || fail "the settings file is not five lines"
echo "ok"
