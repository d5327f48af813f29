#!/usr/bin/env bash
# The palette lists the host's default scripts folder (found through the host's version) and, on a
# double-click, hands the host the exact absolute path of the script in that row; a folder row opens
# to show its children; other files and hidden entries are not handed over.
source "$(dirname "$0")/lib.sh"
e2e_start_display

folder=$(default_scripts_folder)
mkdir -p "$folder/3 ツール"
touch "$folder/1 メモ.txt" "$folder/2 こんにちは.scpt" "$folder/.hidden.jsx"
# A name that would do harm if it were ever pasted into script or shell text.
child="$folder/3 ツール/a b 'q' \"d\" \$(touch pwned) ;.jsx"
touch "$child" "$folder/3 ツール/二.js"

e2e_start_host
e2e_start_palette
measure_rows

journal="$E2E_TMP/journal"
records_are() {
    [ "$(grep -c . "$journal" 2>/dev/null)" -eq "$1" ]
}

double_click_row 0 # 1 メモ.txt: nothing to run
double_click_row 1 # 2 こんにちは.scpt
wait_until 5 records_are 1 || fail "the AppleScript row was not handed to the host"
double_click_row 2 # 3 ツール opens
double_click_row 3 # its first child
wait_until 5 records_are 2 || fail "the folder's first child was not handed to the host"
double_click_row 4
wait_until 5 records_are 3 || fail "the folder's second child was not handed to the host"

{
    journal_record goas "$folder/2 こんにちは.scpt"
    journal_record gojs "$child"
    journal_record gojs "$folder/3 ツール/二.js"
} >"$E2E_TMP/expected"
cmp "$E2E_TMP/expected" "$journal" || fail "the host's journal differs: $(cat -A "$journal")"
[ ! -e pwned ] && [ ! -e "$folder/pwned" ] || fail "a path was run as shell text"
echo "ok"
