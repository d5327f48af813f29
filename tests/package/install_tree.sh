#!/usr/bin/env bash
# `cmake --install` into a fresh prefix puts each file in its standard place, and each file passes the
# tool that reads it on a desktop: the menu entry, the AppStream metainfo, the man page, the icon.
source "$(dirname "$0")/lib.sh"

prefix="$PKG_TMP/usr"
cmake --install "$KORVANE_BUILD" --prefix "$prefix" >/dev/null
expect_installed_files "$prefix"

desktop="$prefix/share/applications/korvane.desktop"
quiet desktop-file-validate "$desktop"
# Checks the metainfo and that its launchable names a desktop file present in the tree.
# appstreamcli 1.0 (Debian 13) asks for a homepage, which is the owners' to give (KORVANE_HOMEPAGE):
# until they do, that one warning is all it may say.
if ! appstreamcli validate-tree --no-net "$PKG_TMP" >"$PKG_TMP/appstream.log" 2>&1; then
    said=$(grep -E '^ *[EW]: ' "$PKG_TMP/appstream.log" || true)
    if grep -q '<url type="homepage">' "$PKG_TMP"/usr/share/metainfo/*.xml ||
        [ "$(grep -vE '^ *W: .*: url-homepage-missing$' <<<"$said")" != "" ]; then
        fail "appstreamcli validate-tree: $(cat "$PKG_TMP/appstream.log")"
    fi
fi

# The entry is the program's own: its file name is the desktop file name the program gives Qt, its window
# class the program's (Qt's X11 class is the application name), its command and icon the installed ones.
# The host stand-in and the tests are other programs.
entry() { sed -n "s/^$1=//p" "$desktop"; }
source_string() {
    grep -rhoE --include='*.cpp' "$1\(QStringLiteral\(\"[^\"]*\"\)\)" "$KORVANE_SOURCE" \
        --exclude-dir='build*' --exclude-dir=host --exclude-dir=tests | sed -E 's/.*"([^"]*)".*/\1/' | sort -u
}
desktop_name=$(source_string 'setDesktopFileName')
[ "$desktop_name" = korvane ] || fail "the program's desktop file name is '$desktop_name', the entry's korvane"
[ "$(entry StartupWMClass)" = "$(source_string 'setApplicationName')" ] ||
    fail "StartupWMClass $(entry StartupWMClass) is not the program's class"
[ -x "$prefix/bin/$(entry Exec)" ] || fail "Exec=$(entry Exec) is not an installed program"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$(entry Icon).svg" ] || fail "Icon=$(entry Icon) is not installed"
grep -q '^Name\[ja\]=' "$desktop" && grep -q '^Comment\[ja\]=' "$desktop" || fail "the entry has no Japanese name"

# The man page formats without a warning and documents the options, the variables and the settings file.
man_page="$prefix/share/man/man1/korvane.1.gz"
zcat "$man_page" >"$PKG_TMP/korvane.1"
quiet groff -man -ww -z -Tutf8 "$PKG_TMP/korvane.1"
man_text=$(MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$man_page" 2>&1)
for word in -h --help --help-all -v --version -platform -display KORVANE_BRIDGE KORVANE_VOLUME \
    XDG_CONFIG_HOME/korvane.pref "Korvane $KORVANE_VERSION"; do
    grep -qF -- "$word" <<<"$man_text" || fail "the man page does not mention $word"
done

# The changelog reads as Debian's tools read one, and names this release.
zcat "$prefix/share/doc/korvane/changelog.gz" >"$PKG_TMP/changelog"
changelog_version=$(dpkg-parsechangelog -l "$PKG_TMP/changelog" -S Version 2>&1) ||
    fail "dpkg-parsechangelog: $changelog_version"
[ "$changelog_version" = "$KORVANE_VERSION" ] || fail "the changelog's release is $changelog_version"

# The icon draws: rendered at menu size, most of it is painted rather than transparent.
icon_png="$PKG_TMP/icon.png"
rsvg-convert -w 48 -h 48 "$prefix/share/icons/hicolor/scalable/apps/korvane.svg" -o "$icon_png"
painted=$(convert "$icon_png" -alpha extract -format '%[fx:mean]' info:)
awk -v painted="$painted" 'BEGIN { exit !(painted > 0.4) }' || fail "the icon is ${painted} painted"

echo "install tree: ${#INSTALLED_FILES[@]} files in place and valid"
