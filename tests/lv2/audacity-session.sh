#!/usr/bin/env bash
# Runs Audacity on DISPLAY in a mount namespace of its own: mod-script-pipe's
# pipes have fixed names under /tmp, so each session gets a private /tmp (that
# still shows the work folder) and cannot meet another Audacity's pipes.
# The plug-in starts with the given settings, as Audacity keeps them
# (Name="value" for each parameter); the commands go through the script pipe
# and their replies come out. Needs TAMSEL_LV2_URI, TAMSEL_COMPANY_NAME,
# TAMSEL_PRODUCT_NAME and LV2_PATH (the stage's one LV2 folder) in the
# environment.
# Usage: audacity-session.sh <work folder> <settings> <script command>...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../Builds/common.sh
source "$here/../../Builds/common.sh"
work=$1
settings=$2
shift 2
if [ "${TAMSEL_PRIVATE_TMP:-}" != 1 ]; then
    cd "$work"
    TAMSEL_PRIVATE_TMP=1 exec unshare --map-root-user --mount "$0" "$work" "$settings" "$@"
fi
# The work folder (the working directory) and this checkout (a descriptor)
# stay reachable under the new /tmp, which may hold either.
exec 8<"$root"
mount -t tmpfs tmpfs /tmp
mkdir -p "$work" "$root"
mount --no-canonicalize --bind /proc/self/cwd "$work"
mount --no-canonicalize --bind /proc/self/fd/8 "$root"
exec 8<&-
# Audacity's first start validates every plug-in it finds, in the machine's
# LV2, LADSPA, VST and Vamp folders as well as in the paths it is given, so
# the time it takes would grow with what the machine has installed. The
# machine's LV2 folders show the stage's own instead, and LV2_PATH names it
# once; its other plug-in folders show an empty one.
for folder in /usr/lib/lv2 /usr/local/lib/lv2 /usr/lib64/lv2 /usr/local/lib64/lv2; do
    [ ! -d "$folder" ] || mount --bind "$LV2_PATH" "$folder"
done
export LV2_PATH=/usr/lib/lv2
mkdir -p "$work/no-plugins"
for folder in /usr/lib/{ladspa,vst,vamp} /usr/local/lib/{ladspa,vst,vamp} /usr/lib64/ladspa /usr/local/lib64/ladspa; do
    [ ! -d "$folder" ] || mount --bind "$work/no-plugins" "$folder"
done
unset LADSPA_PATH VST_PATH VAMP_PATH

export HOME="$work/audacity-home"
config="$HOME/.config/audacity"
mkdir -p "$config" "$work/audacity-temp"
module=/usr/lib/audacity/modules/mod-script-pipe.so
# Keeps off what would wait for a click or go online, and the dither that
# would keep the export from matching.
write_config() {
    cat > "$config/audacity.cfg" <<CFG
PrefsVersion=1.1.1r1
[Version]
Major=3
Minor=2
Micro=4
[GUI]
ShowSplashScreen=0
[Update]
DefaultUpdatesChecking=0
UpdateNoticeShown=1
[Directories]
TempDir=$work/audacity-temp
[Quality]
DitherAlgorithmChoice=None
HQDitherAlgorithmChoice=None
[Module]
mod-script-pipe=$1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -r "$module" +%Y-%m-%dT%H:%M:%S)
CFG
}

audacity_pid=
stop_audacity() {
    [ -n "$audacity_pid" ] || return 0
    kill "$audacity_pid" 2>/dev/null || true
    wait "$audacity_pid" 2>/dev/null || true
    audacity_pid=
}
trap stop_audacity EXIT
# So that a timeout stopping this script also stops Audacity.
trap 'exit 1' TERM INT

# Whether Audacity's project window is up within the given seconds.
project_window_within() {
    local end=$((SECONDS + $1))
    while [ $SECONDS -lt $end ]; do
        timeout 5 xwininfo -root -tree 2>/dev/null | grep -q '"Audacity": ("audacity"' && return 0
        sleep 0.1
    done
    return 1
}

# The first start scans the plug-ins in helper processes that would load the
# script module too and take over its pipes, so it runs without the module.
# Audacity rewrites its registry in place once the whole scan is done, and
# only then opens its project window: stopped before that, it would leave a
# registry cut short, and the next start would scan again.
write_config 0
audacity > "$work/audacity-scan.log" 2>&1 &
audacity_pid=$!
project_window_within 45 || fail "the first start's scan did not end within 45 s: $(cat "$work/audacity-scan.log")"
stop_audacity
grep -qx "Path=$TAMSEL_LV2_URI" "$config/pluginregistry.cfg" 2>/dev/null \
    || fail "the scan did not register $TAMSEL_LV2_URI: $(cat "$work/audacity-scan.log")"
# Left behind by the stopped start, they would open the crash recovery.
rm -rf "$work/audacity-temp"/*
write_config 1
# Audacity ignores settings given in a script command, but starts the effect
# with the current settings it saved for it.
id=$(printf 'Effect_LV2_%s_%s' "$TAMSEL_COMPANY_NAME" "$TAMSEL_PRODUCT_NAME" | base64 -w 0 | sed 's/=/\\=/g')
cat > "$config/pluginsettings.cfg" <<CFG
pluginsettingsversion=1.0
[pluginsettings/base64\\:$id/private/FactoryDefaults]
Initialized=1
[pluginsettings/base64\\:$id/private/CurrentSettings]
Parameters=$settings
CFG
audacity > "$work/audacity.log" 2>&1 &
audacity_pid=$!
# A command sent before the project window is up goes unanswered.
project_window_within 30 || fail "Audacity showed no project window within 30 s: $(tail -n 40 "$work/audacity.log")"
sleep 1
status=0
timeout 90 "$here/audacity-script.py" "$@" || status=$?
[ $status -ne 124 ] || fail "the script commands did not end within 90 s: $(tail -n 40 "$work/audacity.log")"
exit $status
