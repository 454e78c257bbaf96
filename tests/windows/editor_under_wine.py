"""Opens the editor under Wine on the run's X server, in a plain Win32 host
window and in the standalone application, drags the threshold fader with
the X server's pointer and captures the window: the fader must have moved
and the bubble must show while the fader is held, which only happens if the
editor's repaints reach the screen without a vertical blank.

    /usr/bin/python3 editor_under_wine.py WINE_RUN HOST_EXE STANDALONE_EXE WORK_DIR [--save FILE.png]

--save keeps the capture of the standalone with the bubble (docs/editor-windows.png)."""

import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

FACE = 400
FADER_X = 130
DEFAULT_HANDLE_Y = 223  # -38 dB on the fader's travel from 298 (-80 dB) to 173 (-10 dB)
DRAG = 40
FADER_COLUMN = (FADER_X - 35, 133, 70, 175)  # x, y, width, height on the face


def xdotool(*arguments):
    return subprocess.run(["xdotool"] + [str(a) for a in arguments], capture_output=True, text=True,
                          check=True).stdout.strip()


def find_window(name, process, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise RuntimeError(f"the program ended with {process.returncode} before its window showed")
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.5)
    raise RuntimeError(f"no window named {name!r} within {timeout} s")


def geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def capture(window, path):
    """The window's pixels as rows of RGB bytes, read from a binary PPM."""
    subprocess.run(["import", "-window", window, "-depth", "8", f"ppm:{path}"], check=True)
    data = Path(path).read_bytes()
    fields, offset = [], 0
    while len(fields) < 4:
        while data[offset:offset + 1].isspace():
            offset += 1
        end = offset
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[offset:end])
        offset = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[offset + 1:]
    return width, height, [pixels[row * width * 3:(row + 1) * width * 3] for row in range(height)]


def changed_pixels(first, second, area):
    x, y, width, height = area
    count = 0
    for row in range(y, y + height):
        a = first[2][row][x * 3:(x + width) * 3]
        b = second[2][row][x * 3:(x + width) * 3]
        count += sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
    return count


def check_editor(wine_run, program, title, work, save=None):
    """Returns the failures for one window showing the editor."""
    # A session of its own, so that the program and Wine's process for it
    # end together at the end.
    process = subprocess.Popen([wine_run, program], start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failures = []
    try:
        window = find_window(title, process)
        # The opening animation runs for half a second; give it time to end.
        time.sleep(3)
        left, top, width, height = geometry(window)
        # The face is the window's lowest 400 x 400 pixels (the standalone
        # puts its banner above it).
        face_x, face_y = left + (width - FACE) // 2, top + height - FACE
        offset_x, offset_y = (width - FACE) // 2, height - FACE
        column = (FADER_COLUMN[0] + offset_x, FADER_COLUMN[1] + offset_y, FADER_COLUMN[2], FADER_COLUMN[3])
        bubble = (FADER_X - 90 + offset_x, DEFAULT_HANDLE_Y + DRAG - 60 + offset_y, 120, 60)

        xdotool("mousemove", left + width + 50, top + height + 50)
        time.sleep(0.5)
        before = capture(window, work / f"{title}-before.ppm")
        xdotool("mousemove", face_x + FADER_X, face_y + DEFAULT_HANDLE_Y)
        time.sleep(0.3)
        xdotool("mousedown", 1)
        for step in range(1, DRAG + 1, 4):
            xdotool("mousemove", face_x + FADER_X, face_y + DEFAULT_HANDLE_Y + step)
            time.sleep(0.03)
        xdotool("mousemove", face_x + FADER_X, face_y + DEFAULT_HANDLE_Y + DRAG)
        time.sleep(1)
        held = capture(window, work / f"{title}-held.ppm")
        if save:
            subprocess.run(["import", "-window", window, str(save)], check=True)
        xdotool("mouseup", 1)
        xdotool("mousemove", left + width + 50, top + height + 50)
        time.sleep(1)
        after = capture(window, work / f"{title}-after.ppm")

        moved = changed_pixels(before, after, column)
        shown = changed_pixels(held, after, bubble)
        print(f"{title}: {moved} pixels of the fader column moved, {shown} pixels of the bubble shown")
        if moved < 200:
            failures.append(f"{title}: the fader did not move on the screen ({moved} pixels changed)")
        if shown < 100:
            failures.append(f"{title}: no bubble on the screen while the fader was held ({shown} pixels)")
    except (RuntimeError, subprocess.CalledProcessError) as error:
        failures.append(f"{title}: {error}")
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
    return failures


def main():
    arguments = sys.argv[1:]
    save = None
    if "--save" in arguments:
        index = arguments.index("--save")
        save = Path(arguments[index + 1]).resolve()
        del arguments[index:index + 2]
    wine_run, host, standalone, work = arguments
    work = Path(work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)

    failures = check_editor(wine_run, host, "TAMSEL hosted editor", work)
    failures += check_editor(wine_run, standalone, "TAMSEL", work, save)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
