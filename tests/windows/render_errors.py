"""Runs tamsel-render.exe under Wine on bad input given the Windows way
(drive-letter paths, backslashes, another letter case) and checks that each
mistake ends the run with one line on stderr naming it, a non-zero exit,
nothing on stdout and the folder as it was:

    python3 render_errors.py WINDOWS_RENDER_EXE WINE_RUN CLIP WORK_DIR"""

import shutil
import subprocess
import sys
from pathlib import Path


def windows_path(path):
    """The path as Windows programs see it under Wine: drive Z: is the root."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def snapshot(folder):
    return {str(path.relative_to(folder)): path.read_bytes() if path.is_file() else None
            for path in sorted(folder.rglob("*"))}


def main():
    render, wine_run, clip, work = sys.argv[1:5]
    work = Path(work)
    shutil.rmtree(work, ignore_errors=True)
    (work / "folder").mkdir(parents=True)
    good = work / "good.wav"
    shutil.copyfile(clip, good)
    inside = windows_path(good)

    cases = [
        ("missing input", [windows_path(work / "absent.wav"), windows_path(work / "out.wav")], "cannot find"),
        ("unknown option", [inside, windows_path(work / "out.wav"), "--gain", "3"], "unknown option '--gain'"),
        ("value out of range", [inside, windows_path(work / "out.wav"), "--ratio", "0.5"], "is outside 1:1 to 50:1"),
        ("out is in", [inside, inside], "same file as IN"),
        ("out is in in upper case", [inside, inside.upper()], "same file as IN"),
        ("out is in with forward slashes", [inside, inside.replace("\\", "/")], "same file as IN"),
        ("out is in through ..", [inside, windows_path(work / "folder") + "\\..\\good.wav"], "same file as IN"),
        ("out in a missing folder", [inside, windows_path(work) + "\\nowhere\\out.wav"], "its folder does not exist"),
    ]

    before = snapshot(work)
    failures = []
    for name, arguments, message in cases:
        run = subprocess.run([wine_run, render] + arguments, capture_output=True, text=True)
        lines = run.stderr.strip().splitlines()
        problems = []
        if run.returncode == 0:
            problems.append("exit status 0")
        if len(lines) != 1 or not lines[0].startswith("tamsel-render: ") or message not in lines[0]:
            problems.append(f"stderr {run.stderr!r}, expected one line with {message!r}")
        if run.stdout:
            problems.append(f"stdout {run.stdout!r}")
        if snapshot(work) != before:
            problems.append("the folder changed")
            shutil.copyfile(clip, good)
        if problems:
            failures.append(f"{name}: " + "; ".join(problems))

    for failure in failures:
        print(failure)
    print(f"{len(cases) - len(failures)} of {len(cases)} bad inputs refused as on Linux")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
