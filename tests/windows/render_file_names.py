"""Renders and batch-renders files whose names are in other scripts (accents,
Cyrillic, CJK, the euro sign) with tamsel-render, natively or as a Windows
program under Wine, and checks that every output appears under its own name
and that the renderer names the files as they are spelt:

    python3 render_file_names.py RENDER CLIP WORK_DIR [WINE_RUN]"""

import shutil
import subprocess
import sys
import unicodedata
import wave
from pathlib import Path

NAMES = ["café", "дом", "語", "œuvre-€"]
FOLDER = "входы 音"


def main():
    render, clip, work = sys.argv[1:4]
    runner = sys.argv[4:5]
    work = Path(work)
    shutil.rmtree(work, ignore_errors=True)
    inputs = work / FOLDER
    single = work / "один"
    batch = work / "バッチ"
    for folder in (inputs, single, batch):
        folder.mkdir(parents=True)
    for name in NAMES:
        shutil.copyfile(clip, inputs / f"{name}.wav")

    def argument(path):
        if not runner:
            return str(path)
        return "Z:" + str(path.resolve()).replace("/", "\\")

    def run(arguments):
        return subprocess.run(runner + [render] + [argument(a) if isinstance(a, Path) else a for a in arguments],
                              capture_output=True)

    failures = []
    for name in NAMES:
        result = run([inputs / f"{name}.wav", single / f"{name}.flac", "--threshold", "-44"])
        if result.returncode != 0:
            failures.append(f"{name}: exit {result.returncode}, stderr {result.stderr.decode(errors='replace')!r}")
        elif not (single / f"{name}.flac").is_file():
            failures.append(f"{name}: no {name}.flac among {sorted(p.name for p in single.iterdir())}")

    result = run([inputs, batch, "--plot", batch])
    table = unicodedata.normalize("NFC", result.stdout.decode("utf-8", errors="replace"))
    if result.returncode != 0:
        failures.append(f"batch: exit {result.returncode}, stderr {result.stderr.decode(errors='replace')!r}")
    for name in NAMES:
        output = batch / f"{name}.wav"
        if not output.is_file():
            failures.append(f"batch: no {output.name} among {sorted(p.name for p in batch.iterdir())}")
            continue
        with wave.open(str(output)) as rendered, wave.open(clip) as original:
            if rendered.getnframes() != original.getnframes():
                failures.append(f"batch: {output.name} has {rendered.getnframes()} frames, "
                                f"expected {original.getnframes()}")
        if not (batch / f"{name}.png").is_file():
            failures.append(f"batch: no plot {name}.png")
        if f"{name}.wav" not in table:
            failures.append(f"batch: the table does not name {name}.wav: {table!r}")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
