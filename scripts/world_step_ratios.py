#!/usr/bin/env python3
"""Prints each world-step row of a woldrun_bench JSON report beside its naive
twin and the ratio of their times.

    woldrun_bench --benchmark_filter=WorldStep --benchmark_repetitions=5 \
        --benchmark_out=steps.json --benchmark_out_format=json
    scripts/world_step_ratios.py steps.json

The BM_WorldStepBeside rows, which time both ticks from the same state on
every tick, are listed after with the ratio they measured.

With repetitions the least of them are compared (the medians when the
report has no "min" rows), else the single runs. The ratio is the row's CPU
time over its twin's: below 1 the row is the faster.
"""
import json
import re
import sys


def row_times(report):
    """{(name, arg): cpu time in microseconds} for the least repetitions,
    the medians, or the plain runs when the report has no aggregates."""
    plain = {}
    medians = {}
    least = {}
    for b in report.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        m = re.match(r"^(BM_WorldStep\w*?)(?:/(\d+))?(?:/iterations:\d+)?(?:_(\w+))?$", b["name"])
        if not m:
            continue
        key = (m.group(1), m.group(2) or "")
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
        value = b["cpu_time"] * scale
        aggregate = b.get("aggregate_name") or m.group(3)
        if b.get("run_type") == "aggregate" or aggregate:
            if aggregate == "median":
                medians[key] = value
            elif aggregate == "min":
                least[key] = value
        else:
            plain.setdefault(key, []).append(value)
    if least:
        return least
    if medians:
        return medians
    return {k: sorted(v)[len(v) // 2] for k, v in plain.items()}


def beside_ratios(report):
    """{row: (us, naive us, ratio)} of the BM_WorldStepBeside rows: the
    repetition with the least time, else the single run."""
    best = {}
    for b in report.get("benchmarks", []):
        if b.get("error_occurred") or b.get("run_type") == "aggregate":
            continue
        m = re.match(r"^BM_WorldStepBeside(\w+)/(\d+)/", b["name"])
        if not m or "ratio" not in b:
            continue
        label = f"{m.group(1)}/{m.group(2)}"
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
        row = (b["real_time"] * scale, b["naive_us"], b["ratio"])
        if label not in best or row[0] < best[label][0]:
            best[label] = row
    return best


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        report = json.load(f)
    times = row_times(report)
    print(f"{'row':<32} {'us/tick':>10} {'naive':>10} {'ratio':>7}")
    for (name, arg), t in times.items():
        if name.endswith("Naive"):
            continue
        naive = times.get((name + "Naive", arg))
        if naive is None:
            continue
        label = f"{name}/{arg}" if arg else name
        print(f"{label:<32} {t:>10.2f} {naive:>10.2f} {t / naive:>7.3f}")
    beside = beside_ratios(report)
    if beside:
        print()
        print(f"{'both ticks from the same state':<32} {'us/tick':>10} {'naive':>10} {'ratio':>7}")
        for label, (t, naive, ratio) in beside.items():
            print(f"{label:<32} {t:>10.2f} {naive:>10.2f} {ratio:>7.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
