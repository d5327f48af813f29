#!/usr/bin/env bash
# CPack's Debian package: its control fields and dependencies, its files, and the program it installs,
# run from a clean root made with dpkg-deb -x (no root rights needed, the machine left as it was), with
# no display. Then apt resolves its dependencies on this machine, in simulation.
source "$(dirname "$0")/lib.sh"

cpack -G DEB --config "$KORVANE_BUILD/CPackConfig.cmake" -B "$PKG_TMP/cpack" >"$PKG_TMP/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$PKG_TMP/cpack.log")"
debs=("$PKG_TMP"/cpack/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = korvane ] || fail "package name $(field Package)"
# The description as a terminal shows it: the extended lines within 80 columns.
long=$(field Description | awk 'length($0) > 80')
[ -z "$long" ] || fail "description lines over 80 columns: $long"
[ "$(field Version)" = "$KORVANE_VERSION" ] || fail "package version $(field Version), project $KORVANE_VERSION"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"

# Each dependency as the comma-separated groups dpkg reads, version constraints left out.
depends=$(field Depends | tr ',' '\n' | sed -E 's/\([^)]*\)//g; s/ +/ /g; s/^ //; s/ $//')
has_group() { grep -qxF -- "$1" <<<"$depends" || fail "Depends lacks '$1': $(field Depends)"; }
has_group "fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic | fonts-takao-gothic"
has_group qt6-translations-l10n
# No exact Qt release: the program uses Qt's public API only, so the user's Qt updates go in.
! grep -q "qt6-base-abi" <<<"$(field Depends)" || fail "Depends pins a Qt release: $(field Depends)"
# The libraries the program links, found by dpkg-shlibdeps, under the names of the release it was
# built on (Debian 13 adds "t64" to libraries whose ABI changed for 64-bit time: libqt6core6t64).
has_library() {
    grep -qxF -e "$1" -e "${1}t64" <<<"$depends" || fail "Depends lacks '$1': $(field Depends)"
}
for library in libqt6widgets6 libqt6gui6 libqt6core6 libxcb1 libstdc++6 libc6; do
    has_library "$library"
done

# lintian, at its default level, finds nothing but the stand-in maintainer address, which whoever
# publishes the package replaces with a real one (KORVANE_CONTACT, or DEBEMAIL).
tags=$(lintian "$deb" 2>&1 | grep -v '^running with root privileges' || true)
if [ "$(field Maintainer)" = "Korvane developers <korvane@localhost>" ]; then
    tags=$(grep -vE '^E: korvane: bogus-mail-host(-in-debian-changelog)? .*korvane@localhost' <<<"$tags" || true)
fi
# Nor, until the owners give a homepage, the validation that asks for one (Debian 13's appstreamcli,
# which the install tree's test checks says nothing else).
if ! dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards './usr/share/metainfo/*.xml' | grep -q '<url type="homepage">'; then
    tags=$(grep -vE '^W: korvane: appstream-metadata-validation-failed ' <<<"$tags" || true)
fi
[ -z "$tags" ] || fail "lintian: $tags"

# The package holds what `cmake --install` puts below /usr, and nothing else.
root="$PKG_TMP/root"
dpkg-deb -x "$deb" "$root"
expect_installed_files "$root/usr"
owners=$(dpkg-deb -c "$deb" | awk '{ print $2 }' | sort -u)
[ "$owners" = root/root ] || fail "the package's files belong to $owners"

# The installed program answers its command line without a display, and hands Qt's options on.
korvane="$root/usr/bin/korvane"
# Built with Debian's hardening flags: relocations read-only and bound at start, fortified C library calls.
segments=$(readelf -lW "$korvane") dynamic=$(readelf -dW "$korvane") symbols=$(readelf -W --dyn-syms "$korvane")
grep -q GNU_RELRO <<<"$segments" || fail "the program is not linked with -z relro"
grep -qE '\(BIND_NOW\)|\(FLAGS\).*NOW' <<<"$dynamic" || fail "the program is not linked with -z now"
grep -qE ' __[a-z_]+_chk@' <<<"$symbols" || fail "the program calls no fortified C library function"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$korvane" "$@"; }
status=0
out=$(run --version 2>"$PKG_TMP/stderr") || status=$?
[ "$status" -eq 0 ] && [ "$out" = "korvane $KORVANE_VERSION" ] && [ ! -s "$PKG_TMP/stderr" ] ||
    fail "korvane --version: status $status, '$out', '$(cat "$PKG_TMP/stderr")'"
out=$(run -platform offscreen -style Fusion --help) || fail "korvane --help: status $?"
[ "$(head -1 <<<"$out")" = "Usage: korvane [options]" ] || fail "korvane --help said: $out"
status=0
run --no-such-option >"$PKG_TMP/stdout" 2>"$PKG_TMP/stderr" || status=$?
[ "$status" -eq 2 ] && [ ! -s "$PKG_TMP/stdout" ] && grep -q "^korvane: Unknown option 'no-such-option'" "$PKG_TMP/stderr" ||
    fail "korvane --no-such-option: status $status, stdout '$(cat "$PKG_TMP/stdout")', stderr '$(cat "$PKG_TMP/stderr")'"

# Its dependencies are met here: apt would install the package and nothing else.
apt-get install --simulate --no-install-recommends "$deb" >"$PKG_TMP/apt.log" 2>&1 ||
    fail "apt-get cannot install the package: $(cat "$PKG_TMP/apt.log")"
installs=$(sed -n 's/^Inst \([^ ]*\).*/\1/p' "$PKG_TMP/apt.log")
[ "$installs" = korvane ] || fail "apt-get would install more than the package: $(cat "$PKG_TMP/apt.log")"

echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, installs and runs"
