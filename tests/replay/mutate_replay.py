#!/usr/bin/env python3
"""Writes a changed copy of a replay file for the replay tests.

  mutate_replay.py IN OUT CASE

CASE names one change (see CASES). Keys keep their document order (Python's
dicts do), and numbers are written back as they were read unless a case
changes them.
"""
import json
import sys


def first_segment_at_or_after(doc, tick, key):
    """The first segment whose run starts at or after tick and has a change in key."""
    base = 0
    for seg in doc["segments"]:
        start = base + seg["tick_gap"] + 1
        base += seg["tick_gap"] + seg["run_ticks"]
        if start >= tick and seg[key]:
            return seg, start
    raise SystemExit(f"no segment with {key} from tick {tick}")


def diverge_pointer(doc):
    # One f32 input lane changed in a segment after the first checkpoint:
    # the dog's target moves, so the state differs at the next checkpoint.
    seg, start = first_segment_at_or_after(doc, 300, "f32_changes")
    change = seg["f32_changes"][0]
    change["bits"] = change["bits"] ^ 0x00200000
    print(start)


def quit_early(doc):
    # The host's quit request, recorded half-way: the tick entry stops the run.
    seg, start = first_segment_at_or_after(doc, doc["total_ticks"] // 2, "i32_changes")
    seg["i32_changes"] = [c for c in seg["i32_changes"] if c["slot"] != 3]
    seg["i32_changes"].append({"slot": 3, "value": 1})  # quit_requested
    seg["i32_changes"].sort(key=lambda c: c["slot"])
    print(start)


def set_path(doc, path, value):
    node = doc
    for key in path[:-1]:
        node = node[key]
    if value is DELETE:
        del node[path[-1]]
    else:
        node[path[-1]] = value


DELETE = object()
COMPAT = ["identity", "compatibility"]


def mutation(path, value):
    return lambda doc: set_path(doc, path, value)


CASES = {
    "diverge_pointer": diverge_pointer,
    "quit_early": quit_early,
    "schema_2": mutation(["schema_version"], 2),
    "schema_text": mutation(["schema_version"], "3"),
    "schema_fraction": mutation(["schema_version"], 3.5),
    "extra_top_key": mutation(["comment"], "x"),
    "case_key": lambda d: d["final_state"].update({"Tick": d["final_state"].pop("tick")}),
    "missing_final": mutation(["final_state"], DELETE),
    "release_id": mutation(COMPAT + ["release_id"], "nightly-20261002-378"),
    "source_digest": mutation(COMPAT + ["source_sha256"], "0" * 64),
    "upper_digest": lambda d: set_path(d, COMPAT + ["state_layout_sha256"],
                                       d["identity"]["compatibility"]["state_layout_sha256"].upper()),
    "no_asset_manifest": mutation(COMPAT + ["asset_manifest_sha256"], DELETE),
    "controller": mutation(COMPAT + ["controller_schema_version"], 2),
    "tick_rate": mutation(COMPAT + ["tick_rate_hz"], 30),
    "hash_scope": mutation(COMPAT + ["hash_scope"], "everything"),
    "observed_path": lambda d: d["identity"]["compatibility"]["observed_i32"][0].update({"path": "time"}),
    "observed_order": lambda d: d["identity"]["compatibility"]["observed_f32"].reverse(),
    "input_usage": mutation(COMPAT + ["input_usage_sha256"], "a" * 64),
    "producer_digest": mutation(["identity", "producer", "runtime_sha256"], "xyz"),
    "first_gap": lambda d: d["segments"][0].update({"tick_gap": 1}),
    "coverage_short": lambda d: d["segments"][-1].update({"run_ticks": d["segments"][-1]["run_ticks"] - 1})
                                if d["segments"][-1]["run_ticks"] > 1 else d["segments"].pop(),
    "coverage_long": lambda d: d["segments"][-1].update({"run_ticks": d["segments"][-1]["run_ticks"] + 1}),
    "redundant_change": lambda d: d["segments"][0]["i32_changes"].append(
        {"slot": 9, "value": d["initial_input"]["i32_values"][9]}),
    "unsorted_changes": lambda d: d["segments"][1]["i32_changes"].insert(0, {"slot": 563, "value": 7}),
    "change_fraction": lambda d: d["segments"][1]["i32_changes"].__setitem__(
        0, dict(d["segments"][1]["i32_changes"][0], value=0.5)),
    "change_huge": lambda d: d["segments"][1]["i32_changes"].__setitem__(
        0, dict(d["segments"][1]["i32_changes"][0], value=2147483648)),
    "input_length": lambda d: d["initial_input"]["f32_bits"].pop(),
    "checkpoint_tick": lambda d: d["checkpoints"][0].update({"tick": 255}),
    "checkpoint_missing": lambda d: d["checkpoints"].pop(),
    "final_tick": lambda d: d["final_state"].update({"tick": d["total_ticks"] - 1}),
    "location_bound": lambda d: d["initial_state"]["values"].append(
        {"location": {"kind": "collection", "path": "text", "field": "", "index": 192},
         "value": {"type_name": "u8", "bits": "01"}}),
    "location_unknown": lambda d: d["initial_state"]["values"].insert(0, {
        "location": {"kind": "scalar", "path": "app.world.nothing"}, "value": {"type_name": "i32", "bits": "00000001"}}),
    "value_zero": lambda d: d["initial_state"]["values"][0]["value"].update(
        {"bits": "0" * len(d["initial_state"]["values"][0]["value"]["bits"])}),
    "value_type": lambda d: d["initial_state"]["values"][0]["value"].update({"type_name": "u16"}),
    "initial_digest": mutation(["initial_state", "state_sha256"], "f" * 64),
    "final_digest": mutation(["final_state", "state_sha256"], "e" * 64),
}


def main():
    src, out, case = sys.argv[1:4]
    with open(src, encoding="utf-8") as f:
        doc = json.load(f)
    CASES[case](doc)
    with open(out, "w", encoding="utf-8") as f:
        json.dump(doc, f, separators=(",", ":"))


if __name__ == "__main__":
    main()
