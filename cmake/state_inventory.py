#!/usr/bin/env python3
"""Expands guest_runtime/state_inventory.txt into the views the build needs.

  state_inventory.py INVENTORY HEADER... OUTDIR

writes into OUTDIR:
  guest_runtime/state_inventory.def  the X-macro rows: storage, exports, bind
  guest_runtime/state_snapshot.def   each snapshot global with its offset
  replay/state_descriptor.inc        the snapshot's descriptor entries, sorted
  state_layout.txt                   the descriptor as text (its digest names
                                     the state layout of a build)
  state_exports.txt                  every exported data symbol with its size

HEADER files give the values of the named capacities of host-facing buffers
(lines "constexpr int32_t NAME = VALUE;"). Each output is rewritten only when
its text changes, so an unchanged inventory rebuilds nothing.
"""
import os
import re
import sys

WIDTH = {"bool": 1, "u8": 1, "i32": 4, "f32": 4}


def fail(where, message):
    sys.exit(f"{where}: {message}")


def read_constants(headers):
    values = {}
    for header in headers:
        with open(header, encoding="utf-8") as f:
            for m in re.finditer(r"constexpr\s+int32_t\s+(\w+)\s*=\s*(\d+)\s*;", f.read()):
                values[m.group(1)] = int(m.group(2))
    return values


class Global:
    """One registered global: a scalar, or one array (a plain array or one
    field of a collection)."""

    def __init__(self, shape, type_, path, field, ident, cap, cap_text, init, host):
        self.shape = shape  # "scalar" or "array"
        self.type = type_
        self.path = path  # dotted path; a collection's path for its fields
        self.field = field  # "" for scalars and plain arrays
        self.ident = ident
        self.cap = cap  # elements (1 for a scalar)
        self.cap_text = cap_text  # as the C++ code spells the capacity
        self.init = init  # C++ initial value of a scalar
        self.host = host

    @property
    def full_path(self):
        return self.path + ("." + self.field if self.field else "")

    @property
    def export(self):
        return self.full_path.replace(".", "__")


def parse(inventory, constants):
    globals_, strings = [], []
    collection = None  # (path, ident root, cap, cap_text, host) while reading fields

    def ident_of(path, root):
        parts = path.split(".")
        if root:
            parts[0] = root
        return "_".join(parts)

    def size_scalars(path, root, cap_text, host, flags):
        names = ["length", "max_length"] + (["byte_length"] if "bytes" in flags else []) + (
            ["char_length"] if "chars" in flags else [])
        for name in names:
            init = cap_text if name == "max_length" else "0"
            globals_.append(Global("scalar", "i32", f"{path}.{name}", "", ident_of(f"{path}.{name}", root),
                                   1, "1", init, host))

    def capacity(text, host, where):
        if text.isdigit():
            return int(text), text
        if not host:
            fail(where, "a named capacity is only for host-facing buffers")
        value = constants.get(text.split("::")[-1])
        if value is None:
            fail(where, f"unknown capacity constant {text}")
        return value, text

    with open(inventory, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, raw in enumerate(lines, 1):
        where = f"{inventory}:{number}"
        line = raw.split("#", 1)[0].rstrip() if not raw.lstrip().startswith("string") else raw.rstrip()
        if not line.strip():
            continue
        if line[0] in " \t":
            if collection is None:
                fail(where, "a field outside a collection")
            type_, name = line.split()
            path, root, cap, cap_text, host = collection
            if type_ not in WIDTH:
                fail(where, f"unknown type {type_}")
            globals_.append(Global("array", type_, path, name, ident_of(f"{path}.{name}", root), cap, cap_text,
                                   "", host))
            continue
        collection = None
        words = line.split()
        kind = words[0]
        if kind == "string":
            text = line[len("string"):].strip()
            if not (len(text) >= 2 and text[0] == '"' and text[-1] == '"'):
                fail(where, "a string constant is one quoted text")
            strings.append(text)
        elif kind == "scalar":
            _, type_, path, *flags = words
            if type_ not in ("i32", "f32", "bool"):
                fail(where, f"unknown scalar type {type_}")
            globals_.append(Global("scalar", type_, path, "", ident_of(path, None), 1, "1", "0", "host" in flags))
        elif kind in ("collection", "array"):
            if kind == "collection":
                _, path, cap_word, *flags = words
                type_ = None
            else:
                _, type_, path, cap_word, *flags = words
                if type_ not in WIDTH:
                    fail(where, f"unknown type {type_}")
            host = "host" in flags
            root = next((w[len("ident="):] for w in flags if w.startswith("ident=")), None)
            cap, cap_text = capacity(cap_word, host, where)
            size_scalars(path, root, cap_text, host, flags)
            if kind == "collection":
                collection = (path, root, cap, cap_text, host)
            else:
                globals_.append(Global("array", type_, path, "", ident_of(path, root), cap, cap_text, "", host))
        else:
            fail(where, f"unknown row kind {kind}")

    seen = set()
    for g in globals_:
        if g.export in seen:
            fail(inventory, f"{g.full_path} is listed twice")
        seen.add(g.export)
    scalars = sorted((g for g in globals_ if g.shape == "scalar"), key=lambda g: g.export)
    arrays = sorted((g for g in globals_ if g.shape == "array"), key=lambda g: g.export)
    return scalars, arrays, strings


def descriptor(scalars, arrays):
    """The snapshot's entries in descriptor order with their offsets: the
    scalars by path, then the arrays by (path, field), both in byte order,
    packed without padding."""
    entries = [("scalar", g) for g in sorted((g for g in scalars if not g.host),
                                              key=lambda g: g.path.encode())]
    entries += [("collection", g) for g in sorted((g for g in arrays if not g.host),
                                                   key=lambda g: (g.path.encode(), g.field.encode()))]
    offset, out = 0, []
    for kind, g in entries:
        out.append((kind, g, offset))
        offset += WIDTH[g.type] * g.cap
    return out, offset


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


DEF_HEADER = """\
// Generated by cmake/state_inventory.py from guest_runtime/state_inventory.txt;
// edit that table, not this file.
//
// KV_SCALAR(type, ident, "path", "export", initial, snap)
// KV_ARRAY(type, ident, "path", "field", "export", capacity, snap)
//   field "" for a plain array, else the collection field name
// KV_STRING("text")
//
// export: the symbol name after kavrin_state_scalar__ / kavrin_state_array__.
// snap: 1 when the global is part of the state snapshot, 0 when host-facing.
// Scalars and arrays are listed in the order of their export names; a
// capacity may be a named constant of gfx/contract/render_contract.h or
// host/guest_api/host_frame_lanes.h, which includers bring in first.

#ifndef KV_SCALAR
#define KV_SCALAR(type, ident, path, exp, init, snap)
#endif
#ifndef KV_ARRAY
#define KV_ARRAY(type, ident, path, field, exp, cap, snap)
#endif
#ifndef KV_STRING
#define KV_STRING(text)
#endif

"""

DEF_FOOTER = """
#undef KV_SCALAR
#undef KV_ARRAY
#undef KV_STRING
"""

SNAP_HEADER = """\
// Generated by cmake/state_inventory.py: every global of the state snapshot
// with its byte offset, in descriptor order.
//
// KV_SNAP(type, ident, offset, count)   count 0 for a scalar, else the capacity
// KV_SNAP_BYTES(n)                      the snapshot's size in bytes

#ifndef KV_SNAP
#define KV_SNAP(type, ident, offset, count)
#endif
#ifndef KV_SNAP_BYTES
#define KV_SNAP_BYTES(n)
#endif

"""


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    inventory, headers, outdir = sys.argv[1], sys.argv[2:-1], sys.argv[-1]
    scalars, arrays, strings = parse(inventory, read_constants(headers))

    rows = [f'KV_SCALAR({g.type}, {g.ident}, "{g.path}", "{g.export}", {g.init}, {0 if g.host else 1})'
            for g in scalars]
    rows += [f'KV_ARRAY({g.type}, {g.ident}, "{g.path}", "{g.field}", "{g.export}", {g.cap_text}, '
             f'{0 if g.host else 1})' for g in arrays]
    rows += [f"KV_STRING({s})" for s in strings]
    write_if_changed(os.path.join(outdir, "guest_runtime/state_inventory.def"),
                     DEF_HEADER + "\n".join(rows) + "\n" + DEF_FOOTER)

    entries, required = descriptor(scalars, arrays)
    snap = [f"KV_SNAP({g.type}, {g.ident}, {offset}, {0 if kind == 'scalar' else g.cap})"
            for kind, g, offset in entries]
    write_if_changed(os.path.join(outdir, "guest_runtime/state_snapshot.def"),
                     SNAP_HEADER + "\n".join(snap) + f"\nKV_SNAP_BYTES({required})\n\n#undef KV_SNAP\n#undef KV_SNAP_BYTES\n")

    inc = [f'{{"{kind}", "{g.path}", "{g.field}", "{g.type}", {offset}u, {g.cap}u, {WIDTH[g.type]}u}},'
           for kind, g, offset in entries]
    write_if_changed(os.path.join(outdir, "replay/state_descriptor.inc"),
                     "// Generated by cmake/state_inventory.py: the state snapshot's descriptor entries.\n"
                     f"// {len(entries)} entries, {required} bytes.\n" + "\n".join(inc) + "\n")

    layout = [f"required_bytes {required}", f"count {len(entries)}"]
    layout += [f"{kind} {g.path} {g.field or '-'} {g.type} {offset} {g.cap} {WIDTH[g.type]}"
               for kind, g, offset in entries]
    write_if_changed(os.path.join(outdir, "state_layout.txt"), "\n".join(layout) + "\n")

    exports = [f"kavrin_state_scalar__{g.export} 4" for g in scalars]
    exports += [f"kavrin_state_array__{g.export} {g.cap * (1 if g.type == 'u8' else 4)}" for g in arrays]
    write_if_changed(os.path.join(outdir, "state_exports.txt"), "\n".join(sorted(exports)) + "\n")


if __name__ == "__main__":
    main()
