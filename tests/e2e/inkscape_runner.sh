#!/usr/bin/env bash
# Korvane's Inkscape runner on its own, started as Inkscape starts an effect, with its standard output
# read to its end as Inkscape reads it: a script that says a great deal fills nothing (only the last
# part of what it said is kept, in memory), a process the script leaves running holds neither the
# runner's end nor Inkscape's pipe, and a palette's runner reads only that palette's folder.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runner="$(dirname "$0")/../../data/inkscape/korvane_run.py"

ext="$E2E_TMP/extensions"
folder="$E2E_TMP/runtime"
mkdir -p "$ext"
mkdir -m 700 "$folder"
cp "$runner" "$ext/korvane_run.py"
printf '%s\n' "$folder" > "$ext/korvane_run.folder"

# Runs `script` as the palette's request; what the runner passes on to Inkscape goes to doc.
run_script() {
    printf 'token-1\n%s\n%s' "$$" "$1" > "$folder/inkscape-request"
    local status=0
    timeout 20 bash -c 'python3 "$1" "$2" < /dev/null | cat > "$3"' _ \
        "$ext/korvane_run.py" "$E2E_TMP/input.svg" "$E2E_TMP/doc" || status=$?
    # What the script left running is this test's to end.
    if [ -f "$E2E_TMP/child.pid" ]; then
        E2E_PIDS+=("$(cat "$E2E_TMP/child.pid")")
        rm "$E2E_TMP/child.pid"
    fi
    [ "$status" -eq 0 ] || fail "the runner's output never ended"
}
echo '<svg/>' > "$E2E_TMP/input.svg"

cat > "$E2E_TMP/loud.py" <<PY
import os, subprocess, sys
child = subprocess.Popen(["sleep", "60"])  # holds what it inherited
open("$E2E_TMP/child.pid", "w").write(str(child.pid))
line = "x" * 1023 + "\n"
for _ in range(30 * 1024):
    sys.stderr.write(line)
os.write(2, b"below Python\n")
held = sum(os.lstat(os.path.join(b"$folder", name)).st_size for name in os.listdir(b"$folder"))
open("$E2E_TMP/held", "w").write(str(held))
raise ValueError("the end")
PY
run_script "$E2E_TMP/loud.py"

held=$(cat "$E2E_TMP/held")
(( held < 1024 * 1024 )) || fail "the runtime folder held $held bytes while the script ran"
[ ! -e "$folder/inkscape-stderr" ] || fail "the script's standard error went to a file"
result_size=$(stat -c %s "$folder/inkscape-result")
(( result_size < 70 * 1024 )) || fail "the result holds $result_size bytes"
head -n 2 "$folder/inkscape-result" | tr '\n' ' ' | grep -qx 'token-1 failed ' || fail "not a failed run: $(head -n 2 "$folder/inkscape-result")"
tail -n 1 "$folder/inkscape-result" | grep -qx 'ValueError: the end' || fail "the error is not the last line"
grep -q 'below Python' "$folder/inkscape-result" || fail "what was written below Python is lost"
[ ! -s "$E2E_TMP/doc" ] || fail "a failed script's document reached Inkscape"

# A script that ends well: its document reaches Inkscape.
cat > "$E2E_TMP/good.py" <<'PY'
import sys
sys.stdout.write("<svg id='changed'/>")
PY
run_script "$E2E_TMP/good.py"
head -n 2 "$folder/inkscape-result" | tr '\n' ' ' | grep -qx 'token-1 ok ' || fail "not a run that ended well"
grep -q "changed" "$E2E_TMP/doc" || fail "the document did not reach Inkscape"
# The request was taken: activated again, the runner runs nothing.
rm "$folder/inkscape-result"
python3 "$ext/korvane_run.py" "$E2E_TMP/input.svg" < /dev/null > "$E2E_TMP/doc"
[ ! -e "$folder/inkscape-result" ] && [ ! -s "$E2E_TMP/doc" ] || fail "a request ran twice"
# A second palette's runner, named by its description's argument, reads its own folder only, and the
# argument does not reach the script.
other="$E2E_TMP/other-runtime"
mkdir -m 700 "$other"
printf '%s\n' "$other" > "$ext/korvane_run-0badc0de.folder"
cat > "$E2E_TMP/args.py" <<PY
import sys
open("$E2E_TMP/args", "w").write(repr(sys.argv[1:]))
PY
rm -f "$folder/inkscape-result"
printf 'token-2\n%s\n%s' "$$" "$E2E_TMP/args.py" > "$other/inkscape-request"
printf 'token-1\n%s\n%s' "$$" "$E2E_TMP/args.py" > "$folder/inkscape-request"
python3 "$ext/korvane_run.py" --korvane_pointer=korvane_run-0badc0de.folder "$E2E_TMP/input.svg" \
    < /dev/null > /dev/null
head -n 2 "$other/inkscape-result" | tr '\n' ' ' | grep -qx 'token-2 ok ' || fail "the second runner did not run its own request"
[ ! -e "$folder/inkscape-result" ] || fail "the second runner ran the first palette's request"
[ "$(cat "$E2E_TMP/args")" = "['$E2E_TMP/input.svg']" ] || fail "the script saw $(cat "$E2E_TMP/args")"
# A pointer that is not a runner's is refused: nothing runs.
rm -f "$other/inkscape-result"
python3 "$ext/korvane_run.py" --korvane_pointer=../../etc/passwd "$E2E_TMP/input.svg" < /dev/null > /dev/null
[ ! -e "$other/inkscape-result" ] && [ ! -e "$folder/inkscape-result" ] || fail "a stray pointer was followed"
echo ok
