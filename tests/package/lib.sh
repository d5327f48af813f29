# Shared by the packaging tests: a temp folder removed at exit, failing with a reason, and the list of
# files an installed Korvane consists of.
#
# Needs: KORVANE_BUILD (the build tree), KORVANE_SOURCE (the source tree), KORVANE_VERSION (project()).

set -euo pipefail
: "${KORVANE_BUILD:?}" "${KORVANE_SOURCE:?}" "${KORVANE_VERSION:?}"

PKG_TMP=$(mktemp -d "${TMPDIR:-/tmp}/korvane-package-XXXXXX")
trap 'rm -rf "$PKG_TMP"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Every file an installation holds, below the prefix: the program and nothing of the host stand-in.
INSTALLED_FILES=(
    bin/korvane
    share/applications/korvane.desktop
    share/doc/korvane/changelog.gz
    share/doc/korvane/copyright
    share/icons/hicolor/scalable/apps/korvane.svg
    share/man/man1/korvane.1.gz
    share/metainfo/io.github.korvane.Korvane.metainfo.xml
)

# Fails unless the files below $1 are exactly INSTALLED_FILES.
expect_installed_files() {
    local found expected
    found=$(cd "$1" && find . -type f -printf '%P\n' | sort)
    expected=$(printf '%s\n' "${INSTALLED_FILES[@]}" | sort)
    [ "$found" = "$expected" ] || fail "files below $1 differ from the expected ones:
$(diff <(echo "$expected") <(echo "$found") || true)"
}

# Runs a checking tool and fails on its status or on anything it prints (hints included).
quiet() {
    local output
    output=$("$@" 2>&1) || fail "$* failed: $output"
    [ -z "$output" ] || fail "$* said: $output"
}
