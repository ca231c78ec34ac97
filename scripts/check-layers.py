#!/usr/bin/env python3
"""Checks that the modules of src/ include each other only downwards.

    scripts/check-layers.py [--modules "common;platform;..."] [ROOT]

ROOT is the source tree (the folder above this script by default). The
layers are drawn below, lowest first: a file of a module may include its own
module and the modules of lower layers, never one of its own layer or above.
Besides:
  - Tcl and Tk headers (<tcl.h>, <tk.h>...) are included only in src/tk;
  - code that must build without a display (everything but the GUI code
    below) includes no header of the GUI code, so Tk stays out of its reach;
  - a module's internal/ headers are included by that module alone;
  - system headers (<windows.h>, <unistd.h>, <sys/...>...) only in
    src/platform.
bench/ and fuzz/ sit above every module and are not GUI code. --modules is
the list that CMake builds (VELMORA_MODULES): it must name the same modules
as the layers, in an order that keeps lower layers first.

Prints each offence as "path:line: what", and exits 1 when there is any.
"""

import argparse
import fnmatch
import os
import re
import sys

LAYERS = [
    ["common"],
    ["platform"],
    ["inistore", "pickle", "tk"],
    ["clients", "prefs"],
    ["prefeditor"],
    ["tool"],
    ["apps"],
]

# Paths under src/ that may reach Tk. The preference editor is GUI code but
# for its toolkit-free core (velmora_prefeditor_core), which the fuzz build
# links without Tk; velmora-data (apps/data) is a command-line program.
GUI_CODE = ["tk/*", "*/gui/*", "prefeditor/*", "apps/start/*", "apps/lastset/*", "apps/clients/*",
            "apps/prefs/*"]
NOT_GUI_CODE = ["prefeditor/page_rows.*", "prefeditor/font_button_look.*", "prefeditor/dialog_settings.h"]

TCL_HEADER = re.compile(r"(tcl|tk)[A-Za-z]*\.h$")
SYSTEM_HEADER = re.compile(r"(windows|unistd|fcntl|dirent|pthread)\.h$|sys/")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".inc")
OTHER_FOLDERS = ["bench", "fuzz"]  # above every module


def layer_of(module):
    for level, modules in enumerate(LAYERS):
        if module in modules:
            return level
    return None


def is_gui(path):
    """path: relative to src/, with slashes."""
    if any(fnmatch.fnmatch(path, p) for p in NOT_GUI_CODE):
        return False
    return any(fnmatch.fnmatch(path, p) for p in GUI_CODE)


def below(module):
    level = layer_of(module)
    return [m for modules in LAYERS[:level] for m in modules]


def check_file(root, path, module, offences):
    """path: relative to root. module: its module, or None above them all."""
    in_src = path.startswith("src/")
    inner = path[len("src/"):] if in_src else None
    gui = in_src and is_gui(inner)
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, name = match.groups()

            def offence(what):
                offences.append(f'{path}:{number}: includes {quote}{name}{">" if quote == "<" else quote}: {what}')

            if quote == "<":
                if TCL_HEADER.match(name) and not (in_src and module == "tk"):
                    offence("Tcl and Tk are reached only through src/tk")
                elif SYSTEM_HEADER.match(name) and in_src and module != "platform":
                    offence("system calls belong in src/platform")
                continue
            if ".." in name.split("/"):
                offence("name another module's header from src/, not by a relative path")
                continue
            target = name.split("/")[0]
            if "/" not in name or layer_of(target) is None:
                continue  # beside the file, or not one of ours
            if module is not None and target != module and layer_of(target) >= layer_of(module):
                offence(f"{module} may include only {', '.join(below(module)) or 'nothing of ours'}")
            elif "internal" in name.split("/")[1:-1] and target != module:
                offence(f"the internal headers of {target} are its own")
            elif not gui and is_gui(name):
                offence("GUI code, out of reach of code that builds without Tk")


def check_modules(modules, src_folders, offences):
    drawn = [m for layer in LAYERS for m in layer]
    for m in modules:
        if layer_of(m) is None:
            offences.append(f"CMakeLists.txt: module {m} is in no layer of scripts/check-layers.py")
    for m in drawn:
        if m not in modules:
            offences.append(f"CMakeLists.txt: module {m} of the layers is not built")
    for earlier, later in zip(modules, modules[1:]):
        if layer_of(earlier) is not None and layer_of(later) is not None and layer_of(earlier) > layer_of(later):
            offences.append(f"CMakeLists.txt: module {later} is listed after {earlier}, which sits above it")
    for folder in src_folders:
        if layer_of(folder) is None:
            offences.append(f"src/{folder}: a folder that is no module of the layers")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--modules", help="the modules CMake builds, separated by ';'")
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(__file__), ".."))
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    offences = []
    src = os.path.join(root, "src")
    src_folders = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    if args.modules is not None:
        check_modules([m for m in args.modules.split(";") if m], src_folders, offences)

    checked = 0
    for top in ["src"] + OTHER_FOLDERS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
                parts = path.split("/")
                module = parts[1] if top == "src" and len(parts) > 2 else None
                if top == "src" and layer_of(module) is None:
                    continue  # named by check_modules
                check_file(root, path, module, offences)
                checked += 1

    for line in offences:
        print(line)
    if offences:
        print(f"check-layers: {len(offences)} includes break the layers", file=sys.stderr)
        return 1
    print(f"check-layers: {checked} files include only downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
