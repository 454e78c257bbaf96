"""Reads a built Windows module or program back and checks what Windows and
its hosts see of it: the exported names, the imported DLLs, the version
resource, the application manifest and its settings, the icon, and for a
shipped file that it is stripped, with a debug link to its debug information.

    /usr/bin/python3 check_pe_file.py FILE --exports NAME... --identity K=V...
                                           [--windows-settings K=V...] [--icon]
    /usr/bin/python3 check_pe_file.py FILE --imports-only
    /usr/bin/python3 check_pe_file.py FILE --stripped SYMBOLS_FOLDER

Debian's python3-pefile lives in Debian's own Python."""

import argparse
import os
import sys
import zlib
import xml.etree.ElementTree as ElementTree

import pefile

# DLLs that every 64-bit Windows since 7 carries. The compiler's runtime
# DLLs (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) and those of the
# libraries built for Windows here (zlib1, libpng16, libFLAC) are not among
# them: a module that imports one fails to load on a user's machine.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d2d1.dll",
    "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll", "imm32.dll",
    "iphlpapi.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll",
    "rpcrt4.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "uxtheme.dll", "version.dll", "winhttp.dll", "wininet.dll", "winmm.dll",
    "ws2_32.dll", "wsock32.dll",
}

US_ENGLISH_1252 = "040904e4"
ASSEMBLY = "{urn:schemas-microsoft-com:asm.v1}"
SECURITY = "{urn:schemas-microsoft-com:asm.v3}"
RT_MANIFEST = 24
RT_GROUP_ICON = 14
VFT_APP, VFT_DLL = 1, 2


def exported_names(pe):
    if not hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        return []
    return sorted(symbol.name.decode() for symbol in pe.DIRECTORY_ENTRY_EXPORT.symbols if symbol.name)


def imported_dlls(pe):
    return sorted(entry.dll.decode() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []))


def version_strings(pe):
    """The string table of the version resource, keyed by block name."""
    tables = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            if entry.Key == b"StringFileInfo":
                for table in entry.StringTable:
                    tables[table.LangID.decode().lower()] = {
                        key.decode(): value.decode() for key, value in table.entries.items()}
    return tables


def translations(pe):
    found = []
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            if entry.Key == b"VarFileInfo":
                for var in entry.Var:
                    found.extend(var.entry.get(b"Translation", "").split())
    return found


def fixed_file_version(pe):
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        return None
    fixed = pe.VS_FIXEDFILEINFO[0]
    return (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
            fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF)


def manifests(pe):
    """Every manifest resource as (resource ID, text)."""
    found = []
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if type_entry.id != RT_MANIFEST:
            continue
        for id_entry in type_entry.directory.entries:
            for language in id_entry.directory.entries:
                data = language.data.struct
                found.append((id_entry.id, pe.get_data(data.OffsetToData, data.Size).decode("utf-8")))
    return found


def resource_types(pe):
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return set()
    return {entry.id for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries}


def windows_settings(manifest):
    """The settings of <windowsSettings>, by element name without namespace."""
    root = ElementTree.fromstring(manifest)
    return {element.tag.split("}")[-1]: (element.text or "").strip()
            for settings in root.iter(f"{SECURITY}windowsSettings") for element in settings}


def section_names(pe):
    """Section names, the long ones ("/offset") read from the COFF string
    table that follows the symbols, as the GNU tools write them."""
    table = pe.FILE_HEADER.PointerToSymbolTable + 18 * pe.FILE_HEADER.NumberOfSymbols
    names = []
    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode()
        if name.startswith("/") and pe.FILE_HEADER.PointerToSymbolTable:
            start = table + int(name[1:])
            name = pe.__data__[start:pe.__data__.find(b"\0", start)].decode()
        names.append(name)
    return names


def check_stripped(path, symbols, failures):
    pe = pefile.PE(path, fast_load=True)
    names = section_names(pe)
    debug = [name for name in names if name.startswith(".debug")]
    if debug:
        failures.append(f"debug sections left in: {debug}")
    links = [section for section, name in zip(pe.sections, names) if name == ".gnu_debuglink"]
    if len(links) != 1:
        failures.append(f"sections {names}: no debug link")
        return
    # The link is the debug file's name, padded to 4 bytes, and its CRC-32.
    data = links[0].get_data()
    name = data[:data.index(b"\0")].decode()
    offset = (len(name) + 4) & ~3
    crc = int.from_bytes(data[offset:offset + 4], "little")
    expected_name = os.path.basename(path) + ".debug"
    if name != expected_name:
        failures.append(f"debug link names {name!r}, expected {expected_name!r}")
    debug_file = os.path.join(symbols, name)
    if not os.path.isfile(debug_file):
        failures.append(f"no {debug_file}")
        return
    with open(debug_file, "rb") as stream:
        contents = stream.read()
    if zlib.crc32(contents) != crc:
        failures.append(f"debug link checksum {crc:#x} is not that of {debug_file}")
    if b".debug_info" not in contents:
        failures.append(f"{debug_file} holds no debug information")


def check(path, expected_exports, identity, settings, wants_icon, failures):
    # Only the directories read here: the relocations of a large module
    # would take most of the time.
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY[name] for name in (
        "IMAGE_DIRECTORY_ENTRY_EXPORT", "IMAGE_DIRECTORY_ENTRY_IMPORT", "IMAGE_DIRECTORY_ENTRY_RESOURCE")])

    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        failures.append(f"not a 64-bit x86 module: machine {pe.FILE_HEADER.Machine:#x}")

    exports = exported_names(pe)
    if identity is not None and exports != sorted(expected_exports):
        failures.append(f"exports {exports}, expected exactly {sorted(expected_exports)}")

    foreign = [dll for dll in imported_dlls(pe) if dll.lower() not in SYSTEM_DLLS]
    if foreign:
        failures.append(f"imports DLLs that Windows lacks: {foreign}")
    if identity is None:
        return

    tables = version_strings(pe)
    if list(tables) != [US_ENGLISH_1252]:
        failures.append(f"version string tables {list(tables)}, expected only {US_ENGLISH_1252}")
    strings = tables.get(US_ENGLISH_1252, {})
    for key, value in identity.items():
        if strings.get(key) != value:
            failures.append(f"version resource {key!r} is {strings.get(key)!r}, expected {value!r}")
    if translations(pe) != ["0x0409", "0x04e4"]:
        failures.append(f"translation {translations(pe)}, expected US English in code page 1252")

    version = identity.get("FileVersion", "")
    expected_fixed = tuple(int(part) for part in version.split(".")) + (0,)
    if fixed_file_version(pe) != expected_fixed:
        failures.append(f"fixed file version {fixed_file_version(pe)}, expected {expected_fixed}")

    fixed_type = pe.VS_FIXEDFILEINFO[0].FileType if hasattr(pe, "VS_FIXEDFILEINFO") else None
    expected_type = VFT_DLL if pe.is_dll() else VFT_APP
    if fixed_type != expected_type:
        failures.append(f"file type {fixed_type}, expected {expected_type}")
    if wants_icon != (RT_GROUP_ICON in resource_types(pe)):
        failures.append("an icon resource, expected none" if not wants_icon else "no icon resource")

    # A DLL's manifest is resource 2; an executable's is resource 1.
    found = manifests(pe)
    expected_id = 2 if pe.is_dll() else 1
    if [resource_id for resource_id, _ in found] != [expected_id]:
        failures.append(f"manifest resources {[resource_id for resource_id, _ in found]}, expected [{expected_id}]")
    for _, text in found:
        root = ElementTree.fromstring(text)
        levels = [element.get("level") for element in root.iter(f"{SECURITY}requestedExecutionLevel")]
        if levels != ["asInvoker"]:
            failures.append(f"execution levels {levels}, expected ['asInvoker']")
        controls = [(element.get("name"), element.get("version"))
                    for element in root.iter(f"{ASSEMBLY}assemblyIdentity")]
        if ("Microsoft.Windows.Common-Controls", "6.0.0.0") not in controls:
            failures.append(f"no dependency on Common Controls 6.0.0.0: {controls}")
        if windows_settings(text) != settings:
            failures.append(f"windows settings {windows_settings(text)}, expected {settings}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--exports", nargs="*", default=[])
    parser.add_argument("--identity", nargs="*", default=[], metavar="KEY=VALUE")
    parser.add_argument("--windows-settings", nargs="*", default=[], metavar="KEY=VALUE")
    parser.add_argument("--icon", action="store_true", help="the file carries an icon")
    parser.add_argument("--imports-only", action="store_true",
                        help="check only that the file imports nothing but system DLLs")
    parser.add_argument("--stripped", metavar="SYMBOLS_FOLDER",
                        help="check only that the file is stripped and links its debug file there")
    arguments = parser.parse_args()
    identity = None if arguments.imports_only else dict(item.split("=", 1) for item in arguments.identity)
    settings = dict(item.split("=", 1) for item in arguments.windows_settings)

    failures = []
    if arguments.stripped:
        check_stripped(arguments.file, arguments.stripped, failures)
    else:
        check(arguments.file, arguments.exports, identity, settings, arguments.icon, failures)
    for failure in failures:
        print(f"{arguments.file}: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
