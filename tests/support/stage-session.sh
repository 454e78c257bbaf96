# Sourced by the stage scripts that run outside hosts: a scratch folder that
# is also the hosts' home (they keep configuration and caches there), and the
# processes started for them, stopped in reverse order on exit, so that a
# server started first (JACK, Xvfb) goes after its clients.
work=$(mktemp -d)
pids=()
stop_processes() {
    for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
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
