# Sourced by the stage scripts that run outside hosts, after Builds/common.sh
# and with stage_bundles set to the plug-in bundles under test. The hosts see
# only what the stage tests: a scratch folder is their home (they keep
# configuration and caches there), and LV2_PATH and VST3_PATH name folders
# of the stage's own that hold the bundles under test and the LV2
# vocabulary bundles (core, units, port groups, ...) that hosts read them
# with, nothing else of the machine's. Processes started in the background
# go in pids, and are stopped in reverse order, so that a server started
# first (JACK, Xvfb) goes after its clients.
work=$(mktemp -d)
pids=()
stop_processes() {
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null || true
        # A host that ignores the request is ended after a few seconds.
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    pids=()
}
cleanup() {
    stop_processes
    rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS

plugins="$work/plugins"
mkdir -p "$plugins/lv2" "$plugins/vst3"
# Debian's lv2-dev ships the vocabulary bundles and nothing else.
dpkg-query -L lv2-dev | grep '^/usr/lib/lv2/[^/]*\.lv2$' | while read -r bundle; do
    cp -r "$bundle" "$plugins/lv2/"
done
# The bundles keep their times: Ardour trusts its scanner's cache of a VST3
# only when the cache is newer than the bundle.
for bundle in "${stage_bundles[@]}"; do
    cp -a "$bundle" "$plugins/${bundle##*.}/"
done
export LV2_PATH="$plugins/lv2" VST3_PATH="$plugins/vst3"

# The stage's own error output, for steps whose output is redirected.
exec 9>&2

# bounded SECONDS STEP LOG COMMAND...: runs COMMAND for at most SECONDS. One
# that runs out of time ends the stage, also from inside a pipeline or a
# command substitution, naming STEP and showing the end of LOG (the host's
# log); otherwise its output and status pass through.
bounded() {
    local seconds=$1 step=$2 log=$3 status=0
    shift 3
    timeout -k 5 "$seconds" "$@" || status=$?
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
        { echo "$script_label: $step did not end within $seconds s"; [ -s "$log" ] && tail -n 40 "$log"; } >&9
        kill -TERM $$
        exit 1
    fi
    return $status
}
# The stage's shell ends on that request, and its cleanup stops the rest.
trap 'exit 1' TERM
