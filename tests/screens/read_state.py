#!/usr/bin/env python3
"""Reads game state scalars out of a running woldrun process.

Every game global is an exported data symbol (kavrin_state_scalar__<path>),
so its address is the executable's load base plus the symbol's value. The
values are read from /proc/<pid>/mem.

usage: read_state.py PID EXE PATH[:f32|:i32] ...
  PATH is the export name after kavrin_state_scalar__ (app__world__dog__x).
Prints one value per line.
"""
import struct
import subprocess
import sys


def symbols(exe):
    out = subprocess.run(["nm", "-D", "--defined-only", exe], capture_output=True, text=True,
                         check=True).stdout
    table = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[2].startswith("kavrin_state_scalar__"):
            table[parts[2][len("kavrin_state_scalar__"):]] = int(parts[0], 16)
    return table


def load_base(pid, exe):
    real = subprocess.run(["readlink", "-f", exe], capture_output=True, text=True).stdout.strip()
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split()
            if len(fields) >= 6 and fields[5] == real and int(fields[2], 16) == 0:
                return int(fields[0].split("-")[0], 16)
    raise SystemExit("executable not mapped")


def main():
    pid, exe = sys.argv[1], sys.argv[2]
    table = symbols(exe)
    base = load_base(pid, exe)
    with open(f"/proc/{pid}/mem", "rb") as mem:
        for arg in sys.argv[3:]:
            name, _, kind = arg.partition(":")
            mem.seek(base + table[name])
            raw = mem.read(4)
            value = struct.unpack("<f" if kind == "f32" else "<i", raw)[0]
            print(f"{value:.3f}" if kind == "f32" else value)


if __name__ == "__main__":
    main()
