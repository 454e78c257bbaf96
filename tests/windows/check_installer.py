"""Runs the Windows installer silently in a fresh Wine prefix and checks what
a Windows user gets: every file where it belongs, the same as in the release
folder (the factory presets among them), the Start-menu entry and the Uninstall entry; the VST3 host test, the
JUCE-hosted test and the moduleinfo test load the installed plug-in from
%CommonProgramFiles%\\VST3; a second install over the first; then the silent
uninstall, which leaves the prefix as it was apart from the user's saved
settings and presets. With TAMSEL_SIGNING_CA naming the signing certificate, the
installed uninstaller's signature is checked too:

    /usr/bin/python3 check_installer.py CROSS_BUILD WINE_RUN PREFIX TEST.exe...

Installs run without a display, as a studio's deployment does; the host
tests need the display of the run (Xvfb)."""

import filecmp
import getpass
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
# What Wine itself writes while programs run, and the users' own folders,
# which the installer leaves alone.
VOLATILE = ("windows/temp", "users/", "windows/logs")


def identity(build):
    values = {}
    for line in (build / "identity.sh").read_text().splitlines():
        key, _, value = line.partition("=")
        if key.startswith("TAMSEL_"):
            values[key] = value.strip("'")
    return values


class Prefix:
    def __init__(self, wine_run, path):
        self.wine_run = wine_run
        self.path = path
        self.drive = path / "drive_c"
        self.display = os.environ.get("DISPLAY")

    def run(self, arguments, display=False, env=None):
        environment = dict(os.environ, WINEPREFIX=str(self.path), **(env or {}))
        if not display:
            environment.pop("DISPLAY", None)
        result = subprocess.run([self.wine_run] + arguments, env=environment, capture_output=True, text=True)
        self.stop()
        return result

    def stop(self):
        """Waits for the Wine server and everything it started, so that the
        files and the registry are written and the next run may pick another
        display."""
        environment = dict(os.environ, WINEPREFIX=str(self.path))
        subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=environment, check=False)

    def files(self):
        found = set()
        for path in self.drive.rglob("*"):
            relative = path.relative_to(self.drive).as_posix()
            if not relative.lower().startswith(VOLATILE):
                found.add(relative + ("/" if path.is_dir() else ""))
        return found

    def registry_values(self, key):
        result = self.run(["reg", "query", key])
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2] if len(parts) == 3 else ""
        return values


def same_tree(left, right):
    comparison = filecmp.dircmp(left, right)
    if comparison.left_only or comparison.right_only or comparison.diff_files or comparison.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(left, right, comparison.common_files, shallow=False)
    return not mismatch and not errors and all(
        same_tree(Path(left) / name, Path(right) / name) for name in comparison.common_dirs)


def main():
    build, wine_run, prefix_path = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
    tests = sys.argv[4:]
    names = identity(build)
    product, company, version = names["TAMSEL_PRODUCT_NAME"], names["TAMSEL_COMPANY_NAME"], names["TAMSEL_VERSION"]
    dist = build / "dist"
    setup = dist / f"{product}-{version}-win64-setup.exe"

    shutil.rmtree(prefix_path, ignore_errors=True)
    prefix = Prefix(wine_run, prefix_path)
    failures = []
    # Made on the run's display: a prefix first started without one keeps
    # no graphics for the host tests' windows.
    prefix.run(["cmd", "/c", "exit"], display=True)
    before = prefix.files()

    common = prefix.drive / "Program Files/Common Files"
    program_folder = prefix.drive / "Program Files" / company / product
    uninstaller = program_folder / f"Uninstall {product}.exe"
    presets = prefix.drive / "ProgramData/VST3 Presets" / company / product
    start_menu = prefix.drive / f"ProgramData/Microsoft/Windows/Start Menu/Programs/{product}.lnk"
    placed = {
        common / f"VST3/{product}.vst3": dist / f"{product}.vst3",
        common / f"Avid/Audio/Plug-Ins/{product}.aaxplugin": dist / f"{product}.aaxplugin",
        presets: dist / "Presets",
    }
    programs = [f"{product}.exe", "tamsel-render.exe", "LICENSE.txt"]

    def check_installed(run):
        for installed, shipped in placed.items():
            if not installed.is_dir() or not same_tree(installed, shipped):
                failures.append(f"{run}: {installed} is not the release's {shipped.name}")
        for name in programs:
            if not (program_folder / name).is_file() or not filecmp.cmp(program_folder / name, dist / name, False):
                failures.append(f"{run}: {program_folder / name} is not the release's")
        for path in (uninstaller, start_menu):
            if not path.is_file():
                failures.append(f"{run}: no {path}")
        # The uninstaller is written at install time, signed as it was made.
        if os.environ.get("TAMSEL_SIGNING_CA") and uninstaller.is_file():
            verify = subprocess.run(["osslsigncode", "verify", "-CAfile", os.environ["TAMSEL_SIGNING_CA"],
                                     "-in", str(uninstaller)], capture_output=True, text=True)
            if verify.returncode != 0:
                failures.append(f"{run}: the uninstaller's signature does not verify: {verify.stdout}")
        values = prefix.registry_values(rf"{UNINSTALL_KEY}\{product}")
        if values is None:
            failures.append(f"{run}: no Uninstall entry {product}")
            return
        windows_folder = rf"C:\Program Files\{company}\{product}"
        expected = {
            "DisplayName": product,
            "DisplayVersion": version,
            "Publisher": company,
            "InstallLocation": windows_folder,
            "DisplayIcon": rf"{windows_folder}\Uninstall {product}.exe,0",
            "UninstallString": rf'"{windows_folder}\Uninstall {product}.exe"',
            "QuietUninstallString": rf'"{windows_folder}\Uninstall {product}.exe" /S',
        }
        for key, value in expected.items():
            if values.get(key) != value:
                failures.append(f"{run}: Uninstall entry {key} is {values.get(key)!r}, expected {value!r}")
        size = int(values.get("EstimatedSize", "0"), 0) * 1024
        shipped = sum(path.stat().st_size for path in dist.rglob("*")
                      if path.is_file() and path.suffix not in (".zip",) and path != setup)
        if not 0.9 * shipped < size < 1.1 * shipped + 2**20:
            failures.append(f"{run}: EstimatedSize {size} bytes for {shipped} bytes of files")

    started = time.monotonic()
    result = prefix.run([str(setup), "/S"])
    if result.returncode != 0:
        failures.append(f"install: exit {result.returncode}")
    check_installed("install")
    print(f"installed in {time.monotonic() - started:.1f} s")

    # Forward slashes, which Windows takes as well, as the test programs split the path.
    installed_bundle = f"C:/Program Files/Common Files/VST3/{product}.vst3"
    for test in tests:
        result = prefix.run([test, "--gtest_brief=1"], display=True, env={"TAMSEL_VST3_BUNDLE": installed_bundle})
        if result.returncode != 0:
            failures.append(f"{Path(test).name} on the installed plug-in: exit {result.returncode}\n"
                            f"{result.stdout}{result.stderr}")

    result = prefix.run([str(setup), "/S"])
    if result.returncode != 0:
        failures.append(f"install over it: exit {result.returncode}")
    check_installed("install over it")

    # A user's saved settings stay unless the user asks for them to go.
    settings = prefix.drive / "users" / getpass.getuser() / f"AppData/Roaming/{product}.settings"
    settings.parent.mkdir(parents=True, exist_ok=True)
    settings.write_text("<PROPERTIES/>\n")

    # So does a preset the user saved among the factory ones, and its folder.
    own_preset = presets / "Mine.vstpreset"
    own_preset.write_bytes((dist / "Presets/Default.vstpreset").read_bytes())
    kept = {own_preset.relative_to(prefix.drive).as_posix()}
    kept |= {folder.relative_to(prefix.drive).as_posix() + "/" for folder in (presets, presets.parent, presets.parent.parent)}

    started = time.monotonic()
    result = prefix.run([str(uninstaller), "/S"])
    if result.returncode != 0:
        failures.append(f"uninstall: exit {result.returncode}")
    # The uninstaller runs on from a copy of itself; the server's end is its end.
    print(f"uninstalled in {time.monotonic() - started:.1f} s")
    left = prefix.files() - before
    if left != kept:
        failures.append(f"uninstall left {sorted(left - kept)}, removed {sorted(kept - left)}")
    if not settings.is_file():
        failures.append(f"uninstall removed the user's {settings.name}")
    if prefix.registry_values(rf"{UNINSTALL_KEY}\{product}") is not None:
        failures.append("uninstall left the Uninstall entry")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
