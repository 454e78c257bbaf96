#!/usr/bin/env bash
# Loads the built plug-in in hosts from Debian's packages: Ardour's VST3
# scanner indexes the VST3, and headless Ardour (ardour7-lua on a dummy JACK
# server) inserts the LV2, then the VST3, on a track and runs sibilant-like
# bursts on the left and a low tone on the right through it; then it lists
# each format's factory presets and applies the LV2's.
# Usage: stage.sh <build folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../Builds/common.sh
source "$here/../../Builds/common.sh"
build=$(cd "${1:?usage: stage.sh <build folder>}" && pwd)

load_identity "$build"
name=$TAMSEL_PRODUCT_NAME
maker=$TAMSEL_COMPANY_NAME
version=$TAMSEL_VERSION
uri=$TAMSEL_LV2_URI
categories=$TAMSEL_VST3_CATEGORIES
vst3uid=$TAMSEL_VST3_CLASS_ID
stage_bundles=("$build/TAMSEL_artefacts/Release/VST3/$name.vst3" "$build/TAMSEL_artefacts/Release/LV2/$name.lv2")
expect() { grep -qF -- "$2" <<<"$1" || fail "expected '$2' in: $1"; }

# shellcheck source=../support/stage-session.sh
source "$here/../support/stage-session.sh"
vst3="$VST3_PATH/$name.vst3"
lv2="$LV2_PATH/$name.lv2"

echo "-- Ardour's VST3 scanner"
scan=$(LD_LIBRARY_PATH=/usr/lib/ardour7 bounded 120 "Ardour's VST3 scanner" /dev/null /usr/lib/ardour7/ardour-vst3-scanner -f -v "$vst3" 2>&1) \
    || fail "the VST3 scanner failed: $scan"
info=$(grep -F '<VST3Info' <<<"$scan") || fail "the VST3 scanner indexed nothing: $scan"
for field in "uid=\"$vst3uid\"" "name=\"$name\"" "vendor=\"$maker\"" \
             "category=\"$categories\"" "version=\"$version\"" "n_inputs=\"2\"" "n_outputs=\"2\"" \
             "n_aux_inputs=\"0\"" "n_midi_inputs=\"0\"" "n_midi_outputs=\"0\""; do
    expect "$info" "$field"
done
echo "$info" | sed 's/^[[:space:]]*//'

# A JACK server on the dummy driver, two metronomes (clicks of a 16 kHz tone
# stand in for sibilance, a 200 Hz one for the voice's body, which must pass)
# and Ardour with the plug-in (format $1: LV2 or VST3, id $2) on a track,
# recorded for four seconds. Fails when the session does not come together or
# falls apart before the take ends (attempt $3).
start_session() {
    session="$work/session-$1-$3"
    mkdir -p "$session"
    export JACK_DEFAULT_SERVER="tamsel-outside-hosts-$$-$1-$3"
    # A generous client timeout: on a busy two-core machine Ardour can miss
    # JACK's default deadline while it loads, and would be thrown off.
    jackd --no-realtime -t 30000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$session/jackd.log" 2>&1 &
    pids+=($!)
    bounded 20 "waiting for the JACK server" "$session/jackd.log" jack_wait -w > /dev/null 2>&1 || return 1

    timeout 180 jack_metro -n sibilance -b 240 -f 16000 -A 0.3 -D 60 > /dev/null 2>&1 &
    pids+=($!)
    timeout 180 jack_metro -n body -b 240 -f 200 -A 0.3 -D 60 > /dev/null 2>&1 &
    pids+=($!)

    # Headless Ardour only lists VST3 bundles the scanner above has cached
    # (under HOME), found on VST3_PATH at the very path that was scanned.
    TAMSEL_PLUGIN_TYPE="$1" TAMSEL_PLUGIN_ID="$2" TAMSEL_SESSION_DIR="$session/ardour" TAMSEL_LOAD_PRESETS="$4" \
    TAMSEL_LEFT_SOURCE="sibilance:240_bpm" TAMSEL_RIGHT_SOURCE="body:240_bpm" TAMSEL_PROCESS_SECONDS=8 \
    timeout 120 ardour7-lua "$here/ardour-insert.lua" > "$session/ardour.log" 2>&1 &
    pids+=($!)

    for _ in $(seq 150); do
        grep -qs '^output-ports=' "$session/ardour.log" && break
        sleep 0.2
    done
    ports=$(sed -n 's/^output-ports=//p' "$session/ardour.log")
    [ -n "$ports" ] || return 1
    # Ardour names its JACK ports after its client; find them by their own part.
    all_ports=$(bounded 10 "listing the JACK ports" "$session/ardour.log" jack_lsp 2>/dev/null || true)
    left=$(grep -F -- "${ports%%|*}" <<<"$all_ports" | head -n 1 || true)
    right=$(grep -F -- "${ports##*|}" <<<"$all_ports" | head -n 1 || true)
    [ -n "$left" ] && [ -n "$right" ] || return 1

    # Give the envelope a moment, then record dry and processed side by side.
    sleep 1
    timeout 30 jack_rec -f "$session/take.wav" -d 4 sibilance:240_bpm body:240_bpm "$left" "$right" > /dev/null 2>&1
}

# Now and then, on a loaded two-core machine, JACK's dummy server reads
# garbage off a client's socket and drops Ardour. Such a session is started
# afresh, three times at most; what the host reports and does is checked on
# the one that held together. Takes the format, the plug-in's id and
# whether Ardour is to load the presets.
take() {
    echo "-- Ardour with the $1 on a track"
    for attempt in 1 2 3; do
        start_session "$1" "$2" "$attempt" "$3" && break
        echo "the JACK session fell apart (attempt $attempt): $(grep -h -m 3 -i 'halted\|error' "$session"/*.log || true)"
        stop_processes
        [ "$attempt" -lt 3 ] || fail "no JACK session with Ardour came together: $(cat "$session/ardour.log" "$session/jackd.log")"
    done

    report=$(cat "$session/ardour.log")
    expect "$report" "name=$name"
    expect "$report" "maker=$maker"
    expect "$report" "unique-id=$2"
    expect "$report" "audio-inputs=2"
    expect "$report" "audio-outputs=2"
    expect "$report" "active=true"
    rms() { sox "$session/take.wav" -n remix "$1" stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'; }
    dryHigh=$(rms 1); dryLow=$(rms 2); wetHigh=$(rms 3); wetLow=$(rms 4)
    db() { awk -v a="$1" -v b="$2" 'BEGIN { if (a <= 0 || b <= 0) print "-inf"; else printf "%.2f", 20 * log(a / b) / log(10) }'; }
    highChange=$(db "$wetHigh" "$dryHigh")
    lowChange=$(db "$wetLow" "$dryLow")
    echo "$1: 16 kHz bursts: $highChange dB, 200 Hz bursts: $lowChange dB"

    awk -v h="$highChange" -v l="$lowChange" 'BEGIN { exit !(h != "-inf" && h < -6 && h > -60 && l > -1 && l < 1) }' \
        || fail "Ardour's output through the $1 is not de-essed: 16 kHz changed by $highChange dB, 200 Hz by $lowChange dB"

    for _ in $(seq 300); do
        grep -qs '^presets-done' "$session/ardour.log" && break
        sleep 0.2
    done
    offered=$(sed -n 's/^preset=\([^|]*\).*/\1/p' "$session/ardour.log" | sort | paste -sd ' ')
    [ "$offered" = "$preset_labels" ] || fail "Ardour offers the $1 presets '$offered', not '$preset_labels'"
    if [ "$3" = 1 ]; then
        grep '^preset=' "$session/ardour.log" | grep -v '|true$' && fail "Ardour could not load these $1 presets"
        # Parameters by their names without spaces or case, as the symbols are.
        sed -n 's/^value=//p' "$session/ardour.log" | awk -F'|' '{ name = tolower($2); gsub(/ /, "", name); print $1, name, $3 }' \
            | awk 'NR == FNR { want[$1 " " $2] = $3; next } ($1 " " $2 in want) { if ($3 + 0 != want[$1 " " $2] + 0) bad = bad " " $1 ":" $2; seen[$1 " " $2] = 1 }
                   END { for (k in want) if (!(k in seen)) bad = bad " " k " (not shown)"; if (bad != "") { print bad; exit 1 } }' \
                "$work/preset-values.txt" - > "$work/preset-mismatch.txt" \
            || fail "Ardour's values after loading the $1 presets differ from the bundle's in:$(cat "$work/preset-mismatch.txt")"
        echo "$1: Ardour loads the presets $offered with the bundle's values"
    else
        echo "$1: Ardour offers the presets $offered"
    fi
    stop_processes
}

# The factory presets as the LV2 bundle states them, one "label symbol value"
# line a port (symbols in lower case), and their labels.
sordi "file://$lv2/presets.ttl" | awk '
    function unquote(text) { sub(/^"/, "", text); sub(/"(\^\^.*)?$/, "", text); return text }
    $2 == "<http://www.w3.org/2000/01/rdf-schema#label>" { label[$1] = unquote($3) }
    $2 == "<http://lv2plug.in/ns/lv2core#port>" { owner[$3] = $1 }
    $2 == "<http://lv2plug.in/ns/lv2core#symbol>" { symbol[$1] = tolower(unquote($3)) }
    $2 == "<http://lv2plug.in/ns/ext/presets#value>" { value[$1] = unquote($3) }
    END { for (port in owner) print label[owner[port]], symbol[port], value[port] }' > "$work/preset-values.txt"
preset_labels=$(cut -d' ' -f1 "$work/preset-values.txt" | sort -u | paste -sd ' ')

# Headless Ardour lists a VST3's preset files but does not come back from
# loading one: it waits inside its own restartComponent, which the plug-in
# calls while it restores.
mkdir -p "$HOME/.vst3/presets/$maker/$name"
cp "$build"/vst3-presets/*.vstpreset "$HOME/.vst3/presets/$maker/$name/"
take LV2 "$uri" 1
take VST3 "$vst3uid" 0
echo "Ardour hosts the VST3 index, the LV2 and the VST3, and their presets, as expected."
