#!/usr/bin/python3
"""Runs the template-finding benchmark: every case of data/benchmark over
seeds for every gamatch-cli mode, and the brute-force OpenCV grid once per
case; prints the found rates and the CPU time per case side by side.

    /usr/bin/python3 tools/run_benchmark.py [--seeds N] [--jobs N] [--cases REGEX]
        [--mode NAME=ARGS ...] [--only-modes A,B] [--no-grid] [--results FILE.csv]
    /usr/bin/python3 tools/run_benchmark.py --table FILE.csv   (the table of earlier results,
        over the cases every method finished)

A mode is a name and the extra arguments gamatch-cli gets; MODES below lists
the standing ones and --mode adds more for one run, e.g.
    --mode 'pop200=--population 200'
Found: the centre within 1.5 px, the scale within 0.03 and the angle within
1 degree of the truth; "loose" allows 3 px, 0.05 and 1.5 degrees. CPU time is
user + system time of the gamatch-cli process (start-up and loading
included) and of the grid search in one single-threaded worker (loading
included); the grid's is the same for its raw and interpolated answers.
"""
import argparse
import concurrent.futures
import csv
import json
import math
import os
import re
import shlex
import subprocess
import sys
import time

import cv2

import grid_baseline

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DEFAULT_SET = os.path.join(ROOT, "data", "benchmark")
DEFAULT_CLI = os.path.join(ROOT, "build", "app", "gamatch-cli", "gamatch-cli")

# name -> extra gamatch-cli arguments. A new search mode or option set is one more entry.
MODES = {
    "default": [],
    "robust": ["--robust"],
}

STRICT = (1.5, 0.03, 1.0)
LOOSE = (3.0, 0.05, 1.5)

def signed_angle(degrees):
    """The genome holds -15..0 as 345..360."""
    return degrees - 360.0 if degrees > 180.0 else degrees


def found(case, placement, tolerance):
    x, y, scale, angle = placement
    distance, scale_error, angle_error = tolerance
    centre_x = x + case["template_width"] / 2.0
    centre_y = y + case["template_height"] / 2.0
    return (math.hypot(centre_x - case["centre_x"], centre_y - case["centre_y"]) <= distance
            and abs(scale - case["scale"]) <= scale_error and abs(angle - case["angle"]) <= angle_error)


def run_cli(cli, set_dir, case, mode_args, seed):
    """One gamatch-cli run: its placement and its CPU seconds."""
    command = [cli, "--picture", os.path.join(set_dir, case["picture"]),
               "--template", os.path.join(set_dir, case["template"]), "--seed", str(seed), "--quiet", "--json", *mode_args]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    # The summary is a few lines, far below a pipe's buffer, so waiting first cannot block.
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    output, errors = process.stdout.read(), process.stderr.read()
    if process.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: exit {process.returncode}: {errors.strip()}")
    summary = json.loads(output)
    placement = (summary["x"], summary["y"], summary["scale"], signed_angle(summary["angle"]))
    return placement, usage.ru_utime + usage.ru_stime


def run_grid(set_dir, case):
    cv2.setNumThreads(1)
    start = time.process_time()
    picture = cv2.imread(os.path.join(set_dir, case["picture"]), cv2.IMREAD_GRAYSCALE)
    gray, mask = grid_baseline.read_template(os.path.join(set_dir, case["template"]))
    raw, interpolated = grid_baseline.grid_search(picture, gray, mask)
    return raw, interpolated, time.process_time() - start


def read_cases(set_dir, pattern):
    with open(os.path.join(set_dir, "truths.csv"), newline="") as source:
        rows = list(csv.DictReader(source))
    numeric = ["picture_width", "picture_height", "template_width", "template_height"]
    real = ["x", "y", "scale", "angle", "centre_x", "centre_y"]
    cases = []
    for row in rows:
        if pattern and not re.search(pattern, row["case"]):
            continue
        cases.append({**row, **{k: int(row[k]) for k in numeric}, **{k: float(row[k]) for k in real}})
    return cases


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--set", default=DEFAULT_SET, help="benchmark folder with truths.csv")
    parser.add_argument("--cli", default=DEFAULT_CLI, help="the gamatch-cli to run")
    parser.add_argument("--seeds", type=int, default=10, help="seeds 1..N per case and mode")
    parser.add_argument("--jobs", type=int, default=1, help="runs at the same time")
    parser.add_argument("--cases", default="", help="only cases whose name matches this regular expression")
    parser.add_argument("--mode", action="append", default=[], metavar="NAME=ARGS",
                        help="another gamatch-cli mode for this run")
    parser.add_argument("--only-modes", default="", help="comma-separated subset of the modes to run")
    parser.add_argument("--no-grid", action="store_true", help="leave out the grid baseline")
    parser.add_argument("--results", help="CSV file for every run's placement and CPU time")
    parser.add_argument("--table", metavar="RESULTS.csv", help="only print the table of an earlier --results file")
    arguments = parser.parse_args()
    modes = dict(MODES)
    for entry in arguments.mode:
        name, _, extra = entry.partition("=")
        modes[name] = shlex.split(extra)
    if arguments.only_modes:
        modes = {name: modes[name] for name in arguments.only_modes.split(",")}
    return arguments, modes


def print_table(cases, methods, runs):
    """runs[(method, case)] -> list of (placement, cpu)."""
    header = f"{'case':<26} {'picture':>9} {'tmpl':>4}"
    for method in methods:
        header += f" | {method + ' found':>16} {'loose':>7} {'cpu s':>7}"
    print(header)
    print("-" * len(header))
    totals = {method: [0, 0, 0, 0.0] for method in methods}
    for case in cases:
        line = f"{case['case']:<26} {case['picture_width']:>4}x{case['picture_height']:<4} {case['template_width']:>4}"
        for method in methods:
            results = runs[(method, case["case"])]
            strict = sum(found(case, placement, STRICT) for placement, _ in results)
            loose = sum(found(case, placement, LOOSE) for placement, _ in results)
            cpu = sum(seconds for _, seconds in results) / len(results)
            line += f" | {strict:>11}/{len(results):<4} {loose:>4}/{len(results):<2} {cpu:>7.2f}"
            total = totals[method]
            total[0] += strict
            total[1] += loose
            total[2] += len(results)
            total[3] += cpu
        print(line)
    print("-" * len(header))
    for method in methods:
        strict, loose, count, cpu = totals[method]
        print(f"{method:<14} found {strict:>4}/{count:<4} ({100.0 * strict / count:5.1f} %)  "
              f"loose {loose:>4}/{count:<4} ({100.0 * loose / count:5.1f} %)  "
              f"mean CPU per case {cpu / len(cases):7.3f} s")


def table_from_results(path, cases):
    runs, methods = {}, []
    with open(path, newline="") as source:
        for row in csv.DictReader(source):
            if row["method"] not in methods:
                methods.append(row["method"])
            placement = tuple(float(row[k]) for k in ("x", "y", "scale", "angle"))
            runs.setdefault((row["method"], row["case"]), []).append((placement, float(row["cpu_s"])))
    cases = [case for case in cases if all((method, case["case"]) in runs for method in methods)]
    print_table(cases, methods, runs)


def main():
    arguments, modes = parse_arguments()
    cases = read_cases(arguments.set, arguments.cases)
    if not cases:
        sys.exit("no cases")
    if arguments.table:
        table_from_results(arguments.table, cases)
        return
    runs = {}
    results_file = open(arguments.results, "w", newline="") if arguments.results else None
    writer = csv.writer(results_file, lineterminator="\n") if results_file else None
    if writer:
        writer.writerow(["method", "case", "seed", "x", "y", "scale", "angle", "cpu_s", "found", "found_loose"])

    def record(method, case, seed, placement, cpu):
        runs.setdefault((method, case["case"]), []).append((placement, cpu))
        if writer:
            # Written as each run ends, so that a long measurement stopped early keeps what it has.
            writer.writerow([method, case["case"], seed, *(f"{v:.4f}" for v in placement), f"{cpu:.4f}",
                             int(found(case, placement, STRICT)), int(found(case, placement, LOOSE))])
            results_file.flush()

    with concurrent.futures.ProcessPoolExecutor(max_workers=arguments.jobs) as pool:
        futures = {}
        # The grid's long runs first, so that the cheap ones fill the gaps.
        if not arguments.no_grid:
            for case in cases:
                futures[pool.submit(run_grid, arguments.set, case)] = ("grid", case, None)
        for name, extra in modes.items():
            for case in cases:
                for seed in range(1, arguments.seeds + 1):
                    futures[pool.submit(run_cli, arguments.cli, arguments.set, case, extra, seed)] = (name, case, seed)
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            method, case, seed = futures[future]
            if method == "grid":
                raw, interpolated, cpu = future.result()
                record("grid", case, "", raw, cpu)
                record("grid+interp", case, "", interpolated, cpu)
            else:
                placement, cpu = future.result()
                record(method, case, seed, placement, cpu)
            print(f"\r{done}/{len(futures)} runs", end="", file=sys.stderr, flush=True)
    print(file=sys.stderr)
    if results_file:
        results_file.close()
    methods = list(modes) + ([] if arguments.no_grid else ["grid", "grid+interp"])
    print_table(cases, methods, runs)


if __name__ == "__main__":
    main()
