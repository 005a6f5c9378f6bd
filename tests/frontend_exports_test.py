#!/usr/bin/env python3
"""Checks the dynamic symbol table of the built program: it exports the machine's entry points by
name and nothing else of its own, the keyboard row readers once for each of their two homes."""
import subprocess
import sys

REQUIRED = {"i8080_do_opcodes", "do_read", "ResetComp", "SetMem48669"}
TWO_HOMED = {"fkbd_base", "fkbd_ext"}
VERSION_NODES = {"LUMBREK_INTERPRETER", "LUMBREK_KEYBOARD"}


def defined_dynamic_symbols(path):
    out = subprocess.run(["readelf", "--dyn-syms", "--wide", path], check=True,
                         capture_output=True, text=True).stdout
    symbols = []
    for line in out.splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name
        if len(fields) < 8 or not fields[0].endswith(":") or not fields[0][:-1].isdigit():
            continue
        ndx, name = fields[6], fields[7]
        if ndx == "UND":
            continue
        symbols.append((name, fields[1], fields[3], ndx))
    return symbols


def library_data_objects(path):
    """Data objects that the shared libraries the program loads define. The program holds a copy
    of such an object when its code refers to one (a copy relocation, e.g. `stderr`), and that
    copy must be exported for the library to use it: the library's, not the program's."""
    out = subprocess.run(["ldd", path], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        fields = line.split()
        lib = fields[2] if len(fields) > 2 and fields[1] == "=>" else fields[0]
        if not lib.startswith("/"):
            continue
        for name, _, kind, ndx in defined_dynamic_symbols(lib):
            if kind == "OBJECT":
                names.add(name.split("@")[0])
    return names


# Section-end markers that the linker defines in every executable that has a dynamic table.
LINKER_MARKERS = {"_edata", "_end", "__bss_start"}


def main():
    path, sanitized = sys.argv[1], len(sys.argv) > 2 and sys.argv[2] == "sanitized"
    symbols = defined_dynamic_symbols(path)
    failures = []

    names = {}
    for name, value, kind, ndx in symbols:
        base, _, version = name.partition("@")
        version = version.lstrip("@")
        names.setdefault(base, []).append((version, value, kind, ndx))

    for name in sorted(REQUIRED):
        entries = names.get(name, [])
        if len(entries) != 1 or entries[0][2] != "FUNC":
            failures.append(f"{name}: want one function entry, got {entries}")

    for name in sorted(TWO_HOMED):
        entries = names.get(name, [])
        versions = sorted(e[0] for e in entries)
        if versions != sorted(VERSION_NODES):
            failures.append(f"{name}: want versions {sorted(VERSION_NODES)}, got {versions}")
        elif len({e[1] for e in entries}) != 2 or any(e[2] != "FUNC" for e in entries):
            failures.append(f"{name}: the two entries must be two different functions: {entries}")

    # The sanitizer run times add their interceptors (malloc, memcpy, ...) to the table, so only an
    # unsanitized build can show that nothing else is exported.
    if not sanitized:
        allowed = REQUIRED | TWO_HOMED | LINKER_MARKERS
        copied = library_data_objects(path)
        for base, entries in sorted(names.items()):
            if base in allowed:
                continue
            if base in copied and all(e[2] == "OBJECT" for e in entries):
                continue
            # A version definition appears as an absolute symbol of its own name.
            if base in VERSION_NODES and all(e[3] == "ABS" for e in entries):
                continue
            failures.append(f"unexpected export {base}: {entries}")

    for f in failures:
        print("FAIL:", f)
    if failures:
        return 1
    print(f"ok: {len(symbols)} defined dynamic symbols checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
