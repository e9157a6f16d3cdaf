#!/usr/bin/env python3
"""Include and call cycles among the project's source files and folders.

A unit is a source file pair without its extension (gfx/fonts for
gfx/fonts.h and gfx/fonts.cpp). Two units are in one include cycle when each
reaches the other through `#include "..."` lines; they are in one call cycle
when each reaches the other through the symbols its object file uses and the
other's object file defines (read with `nm` from a build's object files, so
the call graph is what the linker sees, inline functions in headers aside).
The same graphs folded onto folders (gfx/text, game/world, ...) give the
folder-level cycles: a folder's include of or call into another is an edge.

    scripts/dependency_cycles.py [--build BUILD-DIR] [--within] [PREFIX ...]

PREFIX (for example gfx game) limits the report to cycles that hold a unit
or a folder under it; with none every cycle is reported. With --within the
graphs keep only the units under the prefixes, so that a subsystem's own
order is seen apart from the rest of the program. Without --build only
the include graph is read; objects whose source file is gone (a build
folder kept across a move) are skipped. Calls through a function pointer (a
hook, a callback) are no edge: that is how a lower layer tells a higher one.
Exits 1 when any reported cycle is found, so that it can guard a change as
well as describe one.
"""

import argparse
import os
import re
import subprocess
import sys
from collections import defaultdict

SOURCE_DIRS = ("host", "gfx", "game", "guest_runtime", "replay")
LIBRARIES = ("woldrun_host", "woldrun_game", "woldrun_decoder")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def unit_of(path):
    return os.path.splitext(path)[0]


def folder_of(unit):
    return os.path.dirname(unit) or "."


def source_files(root):
    for top in SOURCE_DIRS:
        for dirpath, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if name.endswith((".h", ".cpp", ".inc")):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def include_graph(root):
    edges = defaultdict(set)
    for rel in source_files(root):
        src = unit_of(rel)
        edges[src]
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = INCLUDE.match(line)
                if m and os.path.exists(os.path.join(root, m.group(1))):
                    dst = unit_of(m.group(1))
                    if dst != src:
                        edges[src].add(dst)
    return edges


def object_files(build, root):
    """Yields (unit, object path) for the libraries' objects in a CMake build
    whose sources still exist."""
    for lib in LIBRARIES:
        base = os.path.join(build, "CMakeFiles", lib + ".dir")
        for dirpath, _, names in os.walk(base):
            for name in names:
                if name.endswith(".cpp.o"):
                    rel = os.path.relpath(os.path.join(dirpath, name), base)[: -len(".o")]
                    if os.path.exists(os.path.join(root, rel)):
                        yield unit_of(rel), os.path.join(dirpath, name)


def nm_symbols(obj):
    out = subprocess.run(["nm", "--format=posix", obj], check=True,
                         capture_output=True, text=True).stdout
    defined, used = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2:
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            used.add(name)
        elif kind in "TDBRC":
            # Weak and unique definitions (W, V, u) are inline functions and
            # templates emitted by every user: they are no one file's.
            defined.add(name)
    return defined, used


def call_graph(build, root):
    owner = {}
    uses = defaultdict(set)
    for unit, obj in object_files(build, root):
        defined, used = nm_symbols(obj)
        for sym in defined:
            owner.setdefault(sym, unit)
        uses[unit] |= used
    edges = defaultdict(set)
    for unit, used in uses.items():
        edges[unit]
        for sym in used:
            dst = owner.get(sym)
            if dst and dst != unit:
                edges[unit].add(dst)
    return edges


def keep_within(edges, prefixes):
    return {src: {d for d in dsts if under(d, prefixes)}
            for src, dsts in edges.items() if under(src, prefixes)}


def fold(edges):
    folded = defaultdict(set)
    for src, dsts in edges.items():
        a = folder_of(src)
        folded[a]
        for dst in dsts:
            b = folder_of(dst)
            if a != b:
                folded[a].add(b)
    return folded


def cycles(edges):
    """Strongly connected components of more than one node (Tarjan's,
    iterative), each sorted, the list sorted by size then name."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    nodes = sorted(set(edges) | {d for ds in edges.values() for d in ds})
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, it = work[-1]
            advanced = False
            for nxt in it:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter
                    counter += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(edges.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                comp = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    comp.append(top)
                    if top == node:
                        break
                if len(comp) > 1:
                    found.append(sorted(comp))
    return sorted(found, key=lambda c: (-len(c), c))


def both_ways(edges):
    return sorted((a, b) for a, ds in edges.items() for b in ds
                  if a < b and a in edges.get(b, ()))


def under(name, prefixes):
    return not prefixes or any(name == p or name.startswith(p + "/") for p in prefixes)


def report(title, edges, prefixes):
    found = [c for c in cycles(edges) if any(under(n, prefixes) for n in c)]
    pairs = [p for p in both_ways(edges) if under(p[0], prefixes) or under(p[1], prefixes)]
    print(f"{title}: {len(found)} cycle(s)")
    for comp in found:
        print(f"  {len(comp)}: " + " ".join(comp))
    if pairs:
        print(f"  both ways: " + ", ".join(f"{a} <-> {b}" for a, b in pairs))
    return bool(found)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", help="a CMake build folder whose object files give the calls")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--within", action="store_true",
                        help="drop every unit outside the prefixes from the graphs")
    parser.add_argument("prefixes", nargs="*", help="report only cycles touching these folders")
    args = parser.parse_args()
    prefixes = [p.rstrip("/") for p in args.prefixes]

    any_cycle = False
    includes = include_graph(args.root)
    if args.within:
        includes = keep_within(includes, prefixes)
    any_cycle |= report("include cycles, files", includes, prefixes)
    any_cycle |= report("include cycles, folders", fold(includes), prefixes)
    if args.build:
        calls = call_graph(args.build, args.root)
        if not calls:
            sys.exit(f"no object files of {', '.join(LIBRARIES)} under {args.build}")
        if args.within:
            calls = keep_within(calls, prefixes)
        any_cycle |= report("call cycles, files", calls, prefixes)
        any_cycle |= report("call cycles, folders", fold(calls), prefixes)
    sys.exit(1 if any_cycle else 0)


if __name__ == "__main__":
    main()
