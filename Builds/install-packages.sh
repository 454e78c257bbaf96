#!/usr/bin/env bash
# Installs the Debian packages named in the given lists (one per line, '#'
# starts a comment) that are not installed yet. When another program holds
# the package system's locks (an unattended upgrade on a fresh machine), it
# waits for them, up to TAMSEL_APT_WAIT seconds (default 900).
set -euo pipefail

wanted=$(sed -e 's/#.*//' "$@" | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for package in $wanted; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
wait_seconds=${TAMSEL_APT_WAIT:-900}

# The process holding one of dpkg's or apt's locks, as "PID (NAME) on FILE",
# from the kernel's table of file locks, which anyone may read.
lock_holder() {
    local file inode pid
    for file in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock; do
        [ -e "$file" ] || continue
        inode=$(stat -c %i "$file")
        pid=$(awk -v inode="$inode" '{ n = split($6, id, ":"); if (id[n] == inode) { print $5; exit } }' /proc/locks)
        if [ -n "$pid" ] && [ "$pid" != "$$" ]; then
            echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo gone)) on $file"
            return 0
        fi
    done
    return 1
}

wait_for_locks() {
    local holder said=""
    local deadline=$((SECONDS + wait_seconds))
    while holder=$(lock_holder); do
        if [ -z "$said" ]; then
            echo "Waiting up to $wait_seconds s for the package system, locked by process $holder"
            said=1
        fi
        [ $SECONDS -lt $deadline ] || { echo "install-packages: the package system is still locked by process $holder" >&2; exit 1; }
        sleep 2
    done
}

# apt itself waits too, should another program take a lock after the check.
apt_options=(-o "DPkg::Lock::Timeout=$wait_seconds")
echo "Installing: ${missing[*]}"
wait_for_locks
$sudo apt-get "${apt_options[@]}" update -qq
wait_for_locks
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${missing[@]}"
