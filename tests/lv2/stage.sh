#!/usr/bin/env bash
# Runs the built LV2 in hosts from Debian's packages: lv2_validate checks the
# bundle's description; lv2apply runs it on a mono file, and lv2file, which
# sets its ports after starting it, on a stereo one, as the renderer does;
# headless jalv on a dummy JACK server processes a voice with settings given
# as -c controls, which must come out as tamsel-render makes it at the same
# settings, and lists the factory presets and applies each, which must set
# its controls as the bundle's presets say; jalv.gtk3 under Xvfb shows the
# plug-in's face; Audacity under Xvfb, driven through its script pipe, finds
# the plug-in valid and applies it to the voice with settings that must come
# out as tamsel-render makes them. Usage: stage.sh <build folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../Builds/common.sh
source "$here/../../Builds/common.sh"
build=$(cd "${1:?usage: stage.sh <build folder>}" && pwd)
bundles="$build/TAMSEL_artefacts/Release/LV2"
render="$build/tools/tamsel-render/tamsel-render"

load_identity "$build"
uri=$TAMSEL_LV2_URI
name=$TAMSEL_PRODUCT_NAME

stage_bundles=("$bundles/$name.lv2")
# shellcheck source=../support/stage-session.sh
source "$here/../support/stage-session.sh"

# The settings the hosts below run with, and the renderer's options for them.
settings=(threshold=-50 frequency=5000 attack=2.5 release=120 ratio=20)
render_options=()
for s in "${settings[@]}"; do render_options+=("--${s%%=*}" "${s#*=}"); done

echo "-- lv2_validate"
report=$(cd "$bundles/$name.lv2" && bounded 120 lv2_validate /dev/null lv2_validate ./*.ttl 2>&1) || fail "lv2_validate failed: $report"
grep -q '^Found 0 errors' <<<"$report" || fail "lv2_validate: $(grep -v '^Skipping' <<<"$report")"
grep -i 'warn' <<<"$report" && fail "lv2_validate warns: $report"
grep '^Found' <<<"$report"

start_jack() {
    export JACK_DEFAULT_SERVER="tamsel-lv2-$$-$1"
    jack_log="$work/jackd-$1.log"
    # Synchronous: each period waits for every client, so a busy machine
    # delays the graph instead of dropping a late client's output.
    jackd --no-realtime --sync -t 30000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$jack_log" 2>&1 &
    pids+=($!)
    bounded 20 "waiting for the JACK server" "$jack_log" jack_wait -w > /dev/null 2>&1 || fail "no JACK server: $(cat "$jack_log")"
}

start_xvfb() {
    rm -f "$work/display"
    Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp 5> "$work/display" 2> "$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 50); do
        [ -s "$work/display" ] && break
        sleep 0.2
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(cat "$work/display")"
}

# Prints the first JACK port whose whole name matches the pattern, waiting
# for it to appear.
wait_for_port() {
    for _ in $(seq 100); do
        bounded 10 "listing the JACK ports" "$jack_log" jack_lsp 2>/dev/null | grep -xE -m 1 -- "$1" && return 0
        sleep 0.2
    done
    return 1
}

echo "-- lv2apply, a mono host"
# lv2apply feeds a mono file's one channel to both stereo inputs; each output
# must be the renderer's mono result, within the one 16-bit step that the two
# round differently.
sox "$root/examples/sibilant-voice.wav" -b 16 -c 1 "$work/mono.wav" remix 1
bounded 60 lv2apply "$work/lv2apply.log" lv2apply -i "$work/mono.wav" -o "$work/mono-lv2apply.wav" "$uri" > "$work/lv2apply.log" 2>&1 \
    || fail "lv2apply failed: $(cat "$work/lv2apply.log")"
"$render" "$work/mono.wav" "$work/mono-render.wav" > /dev/null
for channel in 1 2; do
    sox "$work/mono-lv2apply.wav" "$work/mono-lv2apply-$channel.wav" remix "$channel"
    difference=$(sox -m -v 1 "$work/mono-lv2apply-$channel.wav" -v -1 "$work/mono-render.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
    awk -v d="$difference" 'BEGIN { exit !(d < 1.5 / 32768) }' || fail "lv2apply's output $channel differs from tamsel-render's mono one by $difference"
done
echo "lv2apply's two outputs against tamsel-render's mono one: $difference"

echo "-- lv2file, which activates the plug-in before it connects its ports"
# In 32-bit float and long blocks, where a glide from the defaults at the
# start would show; the output must be the renderer's to the bit.
sox "$root/examples/sibilant-voice.wav" -e floating-point -b 32 "$work/float.wav" remix 1 1v0.5
lv2file_options=()
for s in "${settings[@]}"; do lv2file_options+=(-p "${s%%=*}:${s#*=}"); done
timeout 60 lv2file -i "$work/float.wav" -o "$work/lv2file.wav" -b 4096 "${lv2file_options[@]}" "$uri" > "$work/lv2file.log" 2>&1 \
    || fail "lv2file failed: $(cat "$work/lv2file.log")"
"$render" "$work/float.wav" "$work/render-4096.wav" --block 4096 "${render_options[@]}" > /dev/null
cmp -s <(sox "$work/lv2file.wav" -t f32 - 2> /dev/null) <(sox "$work/render-4096.wav" -t f32 - 2> /dev/null) \
    || fail "lv2file's output differs from tamsel-render's by $(sox -m -v 1 "$work/lv2file.wav" -v -1 "$work/render-4096.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')"
echo "lv2file's output equals tamsel-render's from the first sample"

echo "-- jalv, headless, with -c settings"
# The voice on the left and at half its level on the right, so that the two
# channels are reduced differently.
sox "$root/examples/sibilant-voice.wav" -b 16 "$work/voice.wav" remix 1 1v0.5
start_jack jalv
controls=()
for s in "${settings[@]}"; do controls+=(-c "$s"); done
# jalv reads commands from its standard input and quits at its end, so it
# reads from a pipe that stays open until the session is over.
mkfifo "$work/jalv-commands"
timeout 120 jalv -n tamsel -x "${controls[@]}" "$uri" < "$work/jalv-commands" > "$work/jalv.log" 2>&1 &
pids+=($!)
exec 3> "$work/jalv-commands"
wait_for_port tamsel:audio_out_2 > /dev/null || fail "jalv did not start: $(cat "$work/jalv.log")"

# The player waits for the transport. The recorder takes what goes into the
# plug-in and what comes out in the same periods; the voice starts after
# some silence, in which the plug-in settles on its settings.
JACK_PLAY_CONNECT_TO="tamsel:audio_in_%d" timeout 120 jack-play -n player -t "$work/voice.wav" > "$work/play.log" 2>&1 &
pids+=($!)
# jack-play adds its process number to the client name.
player=$(wait_for_port 'player-[0-9]+:out_2') || fail "jack-play did not start: $(cat "$work/play.log")"
player=${player%:*}
seconds=$(( $(soxi -D "$work/voice.wav" | cut -d. -f1) + 2 ))
timeout 60 jack_rec -f "$work/take.wav" -d "$seconds" -b 32 \
    "$player:out_1" "$player:out_2" tamsel:audio_out_1 tamsel:audio_out_2 > "$work/rec.log" 2>&1 &
recorder=$!
sleep 1
bounded 10 "starting the JACK transport" "$jack_log" jack_transport <<<"play" > /dev/null 2>&1
wait "$recorder" || fail "the recording failed or outlasted its 60 s: $(cat "$work/rec.log" "$work/jalv.log")"
stop_processes
exec 3>&-

sox "$work/take.wav" "$work/in.wav" remix 1 2
sox "$work/take.wav" "$work/jalv-out.wav" remix 3 4
"$render" "$work/in.wav" "$work/render-out.wav" "${render_options[@]}" > /dev/null
peak() { sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }'; }
difference=$(sox -m -v 1 "$work/jalv-out.wav" -v -1 "$work/render-out.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
reduction=$(sox -m -v 1 "$work/in.wav" -v -1 "$work/render-out.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
echo "input peak $(peak "$work/in.wav"), change by the plug-in $reduction, jalv against tamsel-render $difference"
awk -v r="$reduction" 'BEGIN { exit !(r > 0.01) }' || fail "the settings changed nothing (the voice changed by $reduction)"
awk -v d="$difference" 'BEGIN { exit !(d < 1e-6) }' || fail "jalv's output differs from tamsel-render's by $difference"

echo "-- jalv lists the factory presets and applies each"
# What the bundle says each preset sets, one "URI symbol value" line a port.
sordi "file://$bundles/$name.lv2/presets.ttl" | awk '
    function unquote(text) { sub(/^"/, "", text); sub(/"(\^\^.*)?$/, "", text); return text }
    $2 == "<http://lv2plug.in/ns/lv2core#port>" { preset[$3] = substr($1, 2, length($1) - 2) }
    $2 == "<http://lv2plug.in/ns/lv2core#symbol>" { symbol[$1] = unquote($3) }
    $2 == "<http://lv2plug.in/ns/ext/presets#value>" { value[$1] = unquote($3) }
    END { for (port in preset) print preset[port], symbol[port], value[port] }' | sort > "$work/preset-values.txt"
presets=$(cut -d' ' -f1 "$work/preset-values.txt" | sort -u)
[ "$(wc -l <<<"$presets")" -ge 5 ] || fail "the bundle holds too few presets: $presets"
start_jack presets
for preset in $presets; do
    # jalv applies a preset from among those it has listed, then prints its
    # controls, and again on request: the last value printed for each
    # symbol is what the preset left.
    (printf 'presets\npreset %s\ncontrols\n' "$preset"; sleep 2) | timeout 30 jalv -n tamsel-presets "$uri" > "$work/jalv-preset.log" 2>&1 || true
    grep -qF "$preset (" "$work/jalv-preset.log" || fail "jalv does not list $preset: $(cat "$work/jalv-preset.log")"
    applied=$(sed 's/^> //' "$work/jalv-preset.log" | awk '$2 == "=" { last[$1] = $3 } END { for (s in last) print s, last[s] }')
    grep "^$preset " "$work/preset-values.txt" | cut -d' ' -f2- > "$work/preset-expected.txt"
    awk 'NR == FNR { want[$1] = $2; next } ($1 in want) { if ($2 + 0 != want[$1] + 0) bad = bad " " $1; seen[$1] = 1 }
         END { for (s in want) if (!(s in seen)) bad = bad " " s " (not shown)"; if (bad != "") { print bad; exit 1 } }' \
        "$work/preset-expected.txt" <(echo "$applied") > "$work/preset-mismatch.txt" \
        || fail "jalv's controls after $preset differ from the preset in:$(cat "$work/preset-mismatch.txt")"
done
stop_processes
echo "jalv applies $(wc -l <<<"$presets") presets as the bundle states them"

echo "-- jalv.gtk3 under Xvfb shows the face"
# jalv.gtk3 embeds the plug-in's X11 window; the window is dumped and must
# hold the drawn face. The threshold given reaches the face through its port.
start_xvfb
start_jack gtk
timeout 60 jalv.gtk3 -n tamsel-gtk -c threshold=-25 "$uri" > "$work/jalv-gtk.log" 2>&1 &
pids+=($!)
window=
for _ in $(seq 100); do
    window=$(bounded 5 "listing the X windows" "$work/xvfb.log" xwininfo -root -tree 2>/dev/null | awk -v name="\"$name\":" '$2 == name && $0 ~ /400x400/ { print $1; exit }')
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || fail "jalv.gtk3 shows no 400 x 400 window: $(cat "$work/jalv-gtk.log"; timeout 5 xwininfo -root -tree)"
# The face paints once its window is mapped; give it a few frames.
sleep 1
bounded 10 "dumping jalv.gtk3's window" "$work/jalv-gtk.log" xwd -id "$window" -silent > "$work/face.xwd"
"$here/face-shown.py" "$work/face.xwd" || fail "the window jalv.gtk3 shows holds no face"
stop_processes

echo "-- Audacity under Xvfb, driven through mod-script-pipe"
# Audacity keeps each parameter under its name with spaces as underscores;
# the settings are jalv's, the rest their defaults.
parameters='Bypass="0" Filter_Mode="0"'
for s in "${settings[@]}"; do
    key=${s%%=*}
    parameters+=" ${key^}=\"${s#*=}\""
done
start_xvfb
export TAMSEL_LV2_URI TAMSEL_COMPANY_NAME TAMSEL_PRODUCT_NAME
# The voice as imported into Audacity, which exports it at its 16 bits.
bounded 180 "the Audacity session" "$work/audacity.log" "$here/audacity-session.sh" "$work" "$parameters" \
    "GetInfo: Type=Commands Format=Brief" \
    "Import2: Filename=$work/voice.wav" "SelectAll:" "$name:" \
    "Export2: Filename=$work/audacity-out.wav NumChannels=2" > "$work/audacity-replies.txt" \
    || fail "the Audacity session failed: $(cat "$work/audacity-replies.txt" "$work/audacity.log" 2>/dev/null | tail -n 40)"
stop_processes
registry="$work/audacity-home/.config/audacity/pluginregistry.cfg"
awk -v path="Path=$uri" '$0 == path { found = 1 } found && /^Valid=/ { print; exit }' "$registry" | grep -qx 'Valid=1' \
    || fail "Audacity's scan did not find $name valid"
# Its command is named after it, in other letter case, and called in any.
grep -qi "^ *\"$name\" \"$name\"" "$work/audacity-replies.txt" || fail "Audacity offers no $name command"
[ "$(soxi -s "$work/audacity-out.wav")" = "$(soxi -s "$work/voice.wav")" ] || fail "Audacity's export is not as long as the voice"
"$render" "$work/voice.wav" "$work/render-audacity.wav" "${render_options[@]}" > /dev/null
"$render" "$work/voice.wav" "$work/render-defaults.wav" > /dev/null
difference=$(sox -m -v 1 "$work/audacity-out.wav" -v -1 "$work/render-audacity.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
from_defaults=$(sox -m -v 1 "$work/audacity-out.wav" -v -1 "$work/render-defaults.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
echo "Audacity against tamsel-render $difference, against tamsel-render at the defaults $from_defaults"
awk -v d="$from_defaults" 'BEGIN { exit !(d > 0.01) }' || fail "Audacity used the defaults, not the settings (off them by $from_defaults)"
# One 16-bit step is 1/32768; the two round the same result to 16 bits.
awk -v d="$difference" 'BEGIN { exit !(d < 1.5 / 32768) }' || fail "Audacity's export differs from tamsel-render's by $difference"

echo "The LV2 is valid, processes in lv2apply (mono), lv2file, jalv and Audacity as tamsel-render does, applies its presets in jalv and shows its face in jalv.gtk3."
