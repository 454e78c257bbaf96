"""Renders the demo clip with the Linux tamsel-render and with
tamsel-render.exe under Wine, for a table of settings, mono and stereo, at
several block sizes, and compares the two outputs sample by sample:

    TAMSEL_LINUX_BUILD=DIR python3 compare_renders.py WINDOWS_RENDER_EXE WINE_RUN CLIP WORK_DIR

DIR is the Linux build folder; without it the comparison is skipped (77).

Both builds compile the same code with the same compiler family, so the
outputs are expected to be identical; any difference above 1e-6 of full scale
fails. The inputs and outputs are 32-bit float so that nothing is rounded
away before the comparison."""

import array
import os
import struct
import subprocess
import sys
import wave
from pathlib import Path

TOLERANCE = 1e-6
BLOCK_SIZES = [1, 64, 512, 4096]
SETTINGS = {
    "defaults": [],
    "hard": ["--threshold", "-60", "--frequency", "4000", "--ratio", "50", "--attack", "0.1", "--release", "1"],
    "gentle": ["--threshold", "-20", "--frequency", "19000", "--ratio", "2", "--attack", "100", "--release", "1000"],
    "bypass": ["--bypass"],
}


def read_pcm16(path):
    with wave.open(str(path)) as clip:
        assert clip.getsampwidth() == 2, "the demo clip is 16-bit PCM"
        samples = array.array("h", clip.readframes(clip.getnframes()))
        return clip.getframerate(), clip.getnchannels(), [s / 32768.0 for s in samples]


def write_float_wav(path, rate, channels, interleaved):
    data = array.array("f", interleaved).tobytes()
    fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * channels * 4, channels * 4, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    path.write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_float_wav(path):
    raw = path.read_bytes()
    position, channels, bits, data = 12, None, None, None
    while position + 8 <= len(raw):
        kind, size = raw[position:position + 4], struct.unpack("<I", raw[position + 4:position + 8])[0]
        chunk = raw[position + 8:position + 8 + size]
        if kind == b"fmt ":
            channels, bits = struct.unpack("<H", chunk[2:4])[0], struct.unpack("<H", chunk[14:16])[0]
        elif kind == b"data":
            data = chunk
        position += 8 + size + (size & 1)
    if bits != 32 or data is None:
        raise ValueError(f"{path}: not a 32-bit float WAV file")
    return channels, array.array("f", data)


def main():
    windows_render, wine_run, clip, work = sys.argv[1:5]
    linux_build = os.environ.get("TAMSEL_LINUX_BUILD")
    if not linux_build:
        print("TAMSEL_LINUX_BUILD names no Linux build to compare with")
        return 77
    linux_render = str(Path(linux_build) / "tools" / "tamsel-render" / "tamsel-render")
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)

    rate, _, mono = read_pcm16(clip)
    # The right channel is the left one later and quieter, so that the two
    # channels' envelopes differ.
    delay = rate // 100
    right = [0.0] * delay + [s * 0.5 for s in mono[:-delay]]
    inputs = {"mono": (1, mono), "stereo": (2, [s for pair in zip(mono, right) for s in pair])}
    for layout, (channels, samples) in inputs.items():
        write_float_wav(work / f"in-{layout}.wav", rate, channels, samples)

    largest, failures = 0.0, []
    for name, options in SETTINGS.items():
        for layout, (channels, _) in inputs.items():
            for block in BLOCK_SIZES:
                case = f"{name}-{layout}-block{block}"
                source = work / f"in-{layout}.wav"
                outputs = work / f"{case}-linux.wav", work / f"{case}-windows.wav"
                block_options = options + ["--block", str(block)]
                subprocess.run([linux_render, str(source), str(outputs[0])] + block_options,
                               check=True, stdout=subprocess.DEVNULL)
                subprocess.run([wine_run, windows_render, str(source), str(outputs[1])] + block_options,
                               check=True, stdout=subprocess.DEVNULL)
                (linux_channels, linux), (windows_channels, windows) = (read_float_wav(p) for p in outputs)
                if (linux_channels, len(linux)) != (windows_channels, len(windows)) or linux_channels != channels:
                    failures.append(f"{case}: {linux_channels} x {len(linux)} on Linux, "
                                    f"{windows_channels} x {len(windows)} on Windows")
                    continue
                difference = max((abs(a - b) for a, b in zip(linux, windows)), default=0.0)
                largest = max(largest, difference)
                if not difference <= TOLERANCE:
                    failures.append(f"{case}: outputs differ by up to {difference:.3g} of full scale")
                for path in outputs:
                    path.unlink()

    print(f"largest difference between the Linux and Windows renders: {largest:.3g} of full scale "
          f"({len(SETTINGS) * len(inputs) * len(BLOCK_SIZES)} cases)")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
