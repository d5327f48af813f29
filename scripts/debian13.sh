#!/usr/bin/env bash
# Builds and tests Korvane on Debian 13 ("trixie") while this machine stays on Debian 12: in a trixie
# root made with debootstrap, entered with chroot (after pivot_root, see in_root). Trixie's GCC 14 and
# Qt 6.8 warn and fail where Debian 12's GCC 12 and Qt 6.4 do not, and Inkscape 1.4 and GIMP 3.0 come
# with it.
#
#   bash scripts/debian13.sh prepare       make the root, or bring it up to date
#   bash scripts/debian13.sh run CMD...    run CMD in the root (prepared first), e.g.
#     bash scripts/debian13.sh run bash -c 'cmake -S . -B build-debian13 -DKORVANE_WERROR=ON -DBUILD_TESTING=ON &&
#         cmake --build build-debian13 -j2 && ctest --test-dir build-debian13 --output-on-failure'
#
# The root is kept in KORVANE_DEBIAN13_ROOT (default /var/cache/korvane/debian13) and comes from the
# Debian mirror this machine's apt uses. It holds deps.sh's packages under their trixie names; when
# that list changes, the next run updates and upgrades the root before installing it.
# Inside, the checkout is at its own path, so a build made there must go to its own folder
# (build-debian13/): build/ and build-sanitize/ are Debian 12's. CMD starts with a clean environment
# (HOME=/root, LANG=C.UTF-8, TERM, CI), in the caller's folder when that is inside the checkout.
# Every mount is made in a mount namespace of the script's own, so none reaches the machine's, and all
# are taken down when the script ends, however it ends; so are the processes CMD left in the root.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd -P)
root=$(realpath -m "${KORVANE_DEBIAN13_ROOT:-/var/cache/korvane/debian13}")
suite=trixie
# What Debian 13 needs beside deps.sh's list; nothing so far.
extra_packages=()

usage() {
    echo "usage: bash scripts/debian13.sh prepare | run CMD..." >&2
    exit 2
}
die() {
    echo "debian13.sh: $*" >&2
    exit 1
}
[ $# -ge 1 ] || usage
case "$1" in
prepare) [ $# -eq 1 ] || usage ;;
run) [ $# -ge 2 ] || usage ;;
*) usage ;;
esac
[ "$(id -u)" -eq 0 ] || die "run it as root: debootstrap, mount and chroot need it"
case "$root" in
/ | /bin | /boot | /dev | /etc | /home | /proc | /root | /run | /sys | /tmp | /usr | /var | /work)
    die "KORVANE_DEBIAN13_ROOT=$root would put Debian 13 over the machine's own files" ;;
esac

# Mounts made in a mount namespace of this process's own, private, are never seen by the machine's
# and go away with the namespace even if this script is killed outright. unshare without --fork
# replaces this process, so $$ stays the same and tells the two apart.
if [ "${KORVANE_DEBIAN13_NAMESPACE:-}" != "$$" ]; then
    export KORVANE_DEBIAN13_NAMESPACE=$$
    exec unshare --mount --propagation private -- bash "$0" "$@"
fi
unset KORVANE_DEBIAN13_NAMESPACE

# One run at a time: a second one would share the mounts and have its processes ended by the first.
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
if ! flock -n 9; then
    echo "Waiting for another run in $root to end..."
    flock 9
fi

# Mounts under a folder, the last made first, so that one made on top of another goes first.
mounts_under() {
    findmnt -rn -o TARGET | awk -v top="$1" '$0 == top || index($0, top "/") == 1' | tac
}
unmount_under() {
    local target
    while IFS= read -r target; do
        # A lazy unmount detaches what a process still uses; the namespace's end frees the rest.
        umount "$target" 2>/dev/null || umount -l "$target" 2>/dev/null ||
            echo "debian13.sh: could not unmount $target" >&2
    done < <(mounts_under "$1")
    if [ -n "$(mounts_under "$1")" ]; then
        echo "debian13.sh: still mounted under $1:" >&2
        mounts_under "$1" >&2
        return 1
    fi
}
# The processes whose root is the folder, chrooted or in a mount namespace of their own (where the
# link's text is only "/", but it still leads to the same folder): with the lock held, all are this run's.
processes_in() {
    local entry
    for entry in /proc/[0-9]*; do
        [ "$entry/root/" -ef "$1/" ] 2>/dev/null && echo "${entry#/proc/}"
    done
    return 0
}
end_processes_in() {
    local signal pids tries
    for signal in TERM KILL; do
        mapfile -t pids < <(processes_in "$1")
        [ ${#pids[@]} -gt 0 ] || return 0
        kill -"$signal" "${pids[@]}" 2>/dev/null || true
        for ((tries = 0; tries < 50; tries++)); do
            [ -z "$(processes_in "$1")" ] && return 0
            sleep 0.1
        done
    done
    echo "debian13.sh: processes still running in $1: $(processes_in "$1" | tr '\n' ' ')" >&2
}

child=
cleanup() {
    local status=0 folder
    if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then
        kill -TERM "$child" 2>/dev/null || true
    fi
    for folder in "$root" "$root.new"; do
        end_processes_in "$folder"
        unmount_under "$folder" || status=1
    done
    return $status
}
trap 'cleanup || exit 1' EXIT
trap 'trap - INT; cleanup; exit 130' INT
trap 'trap - TERM; cleanup; exit 143' TERM

# Runs a command in the background and waits for it, so that a signal to this script is handled at
# once, not when the command is done. The command keeps the script's standard input, not its lock.
wait_for() {
    if { : <&0; } 2>/dev/null; then
        "$@" <&0 9>&- &
    else
        "$@" </dev/null 9>&- &
    fi
    child=$!
    local status=0
    wait "$child" || status=$?
    child=
    return $status
}
# The kernel lets no chrooted process make a user namespace, and a test does (widget_watch_limits,
# with unshare --user). So the command gets a mount namespace of its own whose root is the root
# itself (pivot_root, the machine's tree taken away), and the chroot into it changes no more.
# A command started in the background ignores SIGINT; the one in the root must not, as a program
# started in a terminal does not (and tests send it).
in_root() {
    # shellcheck disable=SC2016 # expanded by the inner shells
    wait_for unshare --mount --propagation private -- bash -c '
        set -e
        root=$1
        shift
        mount --rbind "$root" "$root"
        cd "$root"
        mkdir -p .host
        pivot_root . .host
        exec chroot . /bin/sh -c "umount -l /.host || exit 1; rmdir /.host; exec \"\$@\"" sh "$@"' \
        bash "$root" /usr/bin/env -i --default-signal HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
}

mount_root() {
    mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
    mount --bind /sys "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    # Shared memory, /run and /tmp of the root's own: nothing of the machine's sockets, locks or
    # daemons inside, and nothing of an ended run's left for the next (an X server's lock, say).
    mount -t tmpfs -o nosuid,nodev,mode=1777 shm "$root/dev/shm"
    mount -t tmpfs -o nosuid,nodev,mode=0755 run "$root/run"
    mount -t tmpfs -o nosuid,nodev,mode=1777 tmp "$root/tmp"
    mkdir -p "$root$checkout"
    mount --bind "$checkout" "$root$checkout"
}

# apt's Debian sources on this machine, as "URI SUITE" lines: one-line .list files and deb822
# .sources files alike.
apt_sources() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk '$1 == "deb" {
            i = 2
            if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
            print $i, $(i + 1)
        }' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
        {
            split("", field); key = ""
            for (n = 1; n <= NF; n++) {
                if ($n ~ /^#/) continue
                if ($n ~ /^[ \t]/) { if (key != "") field[key] = field[key] " " $n; continue }
                colon = index($n, ":"); if (!colon) continue
                key = tolower(substr($n, 1, colon - 1)); field[key] = substr($n, colon + 1)
            }
            if (tolower(field["enabled"]) ~ /no/) next
            if (split(field["types"], types, " ") == 0) next
            deb = 0; for (t in types) if (types[t] == "deb") deb = 1
            if (!deb || split(field["uris"], uris, " ") == 0) next
            count = split(field["suites"], suites, " ")
            for (s = 1; s <= count; s++) print uris[1], suites[s]
        }' "$file"
    done
}

prepare() {
    if ! command -v debootstrap >/dev/null; then
        echo "Installing: debootstrap"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends debootstrap >/dev/null
    fi

    local codename mirror="" security="" uri release
    # shellcheck disable=SC1091 # the machine's own
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    while read -r uri release; do
        uri=${uri%/}
        case "$release" in
        "$codename") mirror=${mirror:-$uri} ;;
        "$codename-security" | "$codename/updates") security=${security:-$uri} ;;
        esac
    done < <(apt_sources)
    [ -n "$mirror" ] || die "apt's sources name no Debian mirror for $codename"

    # deps.sh names Debian 12's packages in one array; read from there, the two lists cannot drift apart.
    local wanted
    mapfile -t wanted < <(sed -n '/^packages=(/,/^)/p' "$checkout/scripts/deps.sh" |
        sed 's/#.*//; 1s/^packages=(//; $s/^)//' | tr -s ' \t' '\n' | sed '/^$/d')
    [ ${#wanted[@]} -gt 10 ] || die "found no package list in scripts/deps.sh"
    wanted+=("${extra_packages[@]}")

    if [ ! -e "$root/var/lib/korvane/bootstrapped" ]; then
        # Made beside the root and moved in place when whole, so that an interrupted debootstrap
        # leaves nothing that looks like a root. Never deleted while something is mounted in it.
        if [ -e "$root" ]; then
            rmdir "$root" 2>/dev/null || die "$root is there but is no root this script made; remove it first"
        fi
        unmount_under "$root.new"
        rm -rf --one-file-system "$root.new"
        echo "== debootstrap $suite from $mirror into $root (log: $root.debootstrap.log)"
        if ! wait_for debootstrap --variant=minbase --components=main "$suite" "$root.new" "$mirror" \
            >"$root.debootstrap.log" 2>&1; then
            tail -n 20 "$root.debootstrap.log" >&2
            die "debootstrap failed"
        fi
        unmount_under "$root.new"
        mkdir -p "$root.new/var/lib/korvane"
        touch "$root.new/var/lib/korvane/bootstrapped"
        mv "$root.new" "$root"
    fi

    rm -f "$root/etc/apt/sources.list"
    {
        printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$mirror" "$suite" "$suite"
        printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        if [ -n "$security" ]; then
            printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n' "$security" "$suite"
            printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
        fi
    } >"$root/etc/apt/sources.list.d/debian.sources"
    # Nothing runs an init in the root: a service that a package's install started would outlive it
    # and hold the mounts.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    # The machine's name servers of today, which may not be those of the day the root was made.
    rm -f "$root/etc/resolv.conf"
    cat /etc/resolv.conf >"$root/etc/resolv.conf"

    local hash
    hash=$(printf '%s\n' "$suite" "$mirror" "$security" "${wanted[@]}" | sha256sum | cut -d' ' -f1)
    if [ "$(cat "$root/var/lib/korvane/packages.sha256" 2>/dev/null)" = "$hash" ]; then
        echo "== $root is up to date"
        return 0
    fi

    mount_root
    echo "== apt-get update and upgrade in $root"
    # A run stopped in the middle of dpkg leaves packages that apt-get will not go past unconfigured.
    in_root dpkg --configure -a
    in_root apt-get update -qq
    in_root apt-get dist-upgrade -y -qq >/dev/null
    # A library whose ABI changed for 64-bit time has "t64" added to its name in trixie; the old name
    # is only provided by the new package, which apt-get cannot choose by itself.
    local packages missing=() name
    # shellcheck disable=SC2016 # expanded by the shell in the root
    mapfile -t packages < <(chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin bash -c '
        for name; do
            for candidate in "$name" "${name}t64"; do
                if apt-cache policy -- "$candidate" 2>/dev/null | grep -q "^  Candidate: [^(]"; then
                    echo "$candidate"
                    continue 2
                fi
            done
            echo "!$name"
        done' bash "${wanted[@]}")
    for name in "${packages[@]}"; do
        if [ "${name#!}" != "$name" ]; then
            missing+=("${name#!}")
        elif [ "${name%t64}" != "$name" ] && [[ " ${wanted[*]} " != *" $name "* ]]; then
            echo "$suite names ${name%t64} $name"
        fi
    done
    [ ${#missing[@]} -eq 0 ] || die "$suite has no package ${missing[*]}"
    echo "== apt-get install in $root: ${#packages[@]} packages"
    in_root apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
    in_root apt-get clean
    echo "$hash" >"$root/var/lib/korvane/packages.sha256"
}

prepare
if [ "$1" = run ]; then
    shift
    [ -n "$(mounts_under "$root")" ] || mount_root
    folder=/
    case "$(pwd -P)/" in "$checkout"/*) folder=$(pwd -P) ;; esac
    status=0
    in_root /usr/bin/env --chdir="$folder" "$@" || status=$?
    exit $status
fi
