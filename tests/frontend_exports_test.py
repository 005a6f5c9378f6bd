#!/usr/bin/env python3
"""Checks the exports of the built program. Its dynamic symbol table holds the machine's entry points
by name and nothing else of its own, the keyboard row readers once for each of their two homes,
the interpreter's as the default version. Then a library preloaded into each given program looks
them all up from inside it, by plain name and by version, and ends the process before main().

    frontend_exports_test.py plain|sanitized PROBE_LIBRARY PROGRAM...
"""
import os
import subprocess
import sys

REQUIRED = {"i8080_do_opcodes", "do_read", "ResetComp", "SetMem48669"}
TWO_HOMED = {"fkbd_base", "fkbd_ext"}
VERSION_NODES = {"LUMBREK_INTERPRETER", "LUMBREK_KEYBOARD"}
DEFAULT_VERSION = "LUMBREK_INTERPRETER"  # the copies that the keyboard ports call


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


def check_symbol_table(path, sanitized):
    """Failures found in the program's dynamic symbol table."""
    symbols = defined_dynamic_symbols(path)
    failures = []

    names = {}
    defaults = {}  # name -> versions that are the default one (name@@VERSION)
    for name, value, kind, ndx in symbols:
        base, _, version = name.partition("@")
        if version.startswith("@"):
            defaults.setdefault(base, []).append(version[1:])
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
        if defaults.get(name) != [DEFAULT_VERSION]:
            failures.append(f"{name}: want {DEFAULT_VERSION} alone as the default version, "
                            f"got {defaults.get(name)}")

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

    if not failures:
        print(f"ok: {path}: {len(symbols)} defined dynamic symbols checked")
    return failures


def sanitizer_runtime(path):
    """The AddressSanitizer run time that the program loads: it has to come first of all loaded
    libraries, so it is preloaded ahead of the probe."""
    out = subprocess.run(["ldd", path], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) > 2 and fields[1] == "=>" and fields[0].startswith("libasan."):
            return fields[2]
    raise RuntimeError(f"{path} loads no libasan")


def check_lookups(path, probe, sanitized):
    """Failures of the preloaded probe's lookups in the running program."""
    preload = [sanitizer_runtime(path), probe] if sanitized else [probe]
    env = dict(os.environ, LD_PRELOAD=" ".join(preload))
    # Should the probe not load, the program must not open a window.
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    run = subprocess.run([path], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                         text=True, timeout=60)
    print(run.stdout, end="")
    if run.returncode == 0 and run.stdout.endswith("probe: all exports found\n"):
        return []
    return [f"{path} with the probe preloaded: status {run.returncode}, errors {run.stderr!r}"]


def main():
    sanitized, probe, programs = sys.argv[1] == "sanitized", sys.argv[2], sys.argv[3:]
    failures = []
    for path in programs:
        failures += check_symbol_table(path, sanitized)
        failures += check_lookups(path, probe, sanitized)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures or not programs else 0


if __name__ == "__main__":
    sys.exit(main())
