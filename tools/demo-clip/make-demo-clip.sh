#!/usr/bin/env bash
# Makes examples/sibilant-voice.wav: a synthetic voice full of s, sh and t
# sounds, bright enough that the de-esser's default settings have work to do.
#
# espeak-ng speaks at 22050 Hz, so its voice stops at 11 kHz, below the
# default 12 kHz crossover. A close-miked voice's sibilants reach well past
# that, so an exciter puts the air back: the sibilant band (above 4.5 kHz) is
# driven into soft clipping, whose harmonics above 9 kHz are mixed in under
# the voice. Clipping grows with level, so the added air follows the s
# sounds and stays low under vowels. A treble shelf then gives the harsh,
# forward top of a cheap condenser.
#
# Usage: make-demo-clip.sh [OUT]   (needs espeak-ng and sox)
set -euo pipefail
# shellcheck source=../../Builds/common.sh
source "$(dirname "$0")/../../Builds/common.sh"
out=${1:-$root/examples/sibilant-voice.wav}

for tool in espeak-ng sox soxi; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

espeak-ng -v en-us -s 175 -p 45 -w "$work/speech.wav" \
    "She sells sea shells by the sea shore; surely she sees the shining sun. \
Sixty-six sick chicks sat on six slim, slick, slender saplings. Just stop, Sasha."

# -R seeds sox's dither with a fixed number, so the clip comes out the same each
# time. The silence espeak leaves at both ends is cut down to 50 ms.
sox -R "$work/speech.wav" -r 48000 "$work/voice.wav" \
    silence 1 0.01 0.1% reverse silence 1 0.01 0.1% reverse pad 0.05 0.05 rate -v
sox -R "$work/voice.wav" "$work/air.wav" highpass 4500 highpass 4500 overdrive 30 40 highpass 9000 highpass 9000
sox -R -m "$work/voice.wav" -v 0.25 "$work/air.wav" "$work/mix.wav"
sox -R "$work/mix.wav" -b 16 "$out" treble +6 6000 norm -1

seconds=$(soxi -D "$out")
bytes=$(stat -c %s "$out")
echo "$out: $seconds s, $bytes bytes"

# Keep it a short clip that the repository can carry.
awk -v s="$seconds" -v b="$bytes" 'BEGIN { exit !(s >= 10 && s <= 20 && b < 1000000) }' \
    || { echo "make-demo-clip.sh: the clip must be 10 to 20 s and under 1 MB" >&2; exit 1; }
