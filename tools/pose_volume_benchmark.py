#!/usr/bin/python3
"""Measures what finding the template costs as the pose space grows:
gamatch-cli --robust and the masked OpenCV grid side by side, on a benchmark
set made for each pose range.

    /usr/bin/python3 tools/pose_volume_benchmark.py [--ranges standard,circle,wide]
        [--cases REGEX] [--seeds N] [--jobs N] [--cli PATH] [--methods robust,grid]
        [--grid-method ccoeff_normed|sqdiff] [--set-seed N] [--sets DIR] [--out DIR]
    /usr/bin/python3 tools/pose_volume_benchmark.py --table RUNS.csv [--out DIR]
        (the summary and the plot of an earlier run, without running)

The ranges (RANGES below): standard, scale 1..2 and -15..15 degrees; circle,
scale 1..2 on the whole circle; wide, scale 0.5..3 on the whole circle. Each
runs on its own set, made by make_benchmark_set.py under --sets when it is not
there yet (the standard one with the standing seed is data/benchmark).
gamatch-cli gets the range as --scale-range and --angle-range, only when it is
not the standard one. The grid keeps its standing steps (1 degree, 0.1 in
scale), so its cells grow with the range's volume.

Found: the centre within 1.5 px, the scale within 2 % of the true scale and
the angle within 1 degree, wrapped (179.9 and -179.9 are 0.2 apart). CPU is
user + system time of one single-threaded process a run, loading included:
the gamatch-cli process, or the grid's worker; the grid runs once a case, and
its raw answer (the best cell) and its answer refined by parabolas share
its CPU. Writes runs.csv (every run, as it
ends), summary.csv, and cpu-by-volume.svg and .png (median CPU per case
against the volume, both axes logarithmic) into --out.
"""
import argparse
import concurrent.futures
import csv
import math
import os
import re
import shlex
import statistics
import subprocess
import sys
import time

import cv2

import grid_baseline
import make_benchmark_set
import run_benchmark

ROOT = run_benchmark.ROOT
STANDING_SET = run_benchmark.DEFAULT_SET

# name -> (scale range, angle range in degrees)
RANGES = {
    "standard": ((1.0, 2.0), (-15.0, 15.0)),
    "circle": ((1.0, 2.0), (-180.0, 180.0)),
    "wide": ((0.5, 3.0), (-180.0, 180.0)),
}
STANDARD = RANGES["standard"]
CENTRE_PX, SCALE_SHARE, ANGLE_DEG = 1.5, 0.02, 1.0
RUN_FIELDS = ["range", "volume", "method", "case", "seed", "x", "y", "scale", "angle", "cpu_s", "found"]


def volume(pose_range):
    """Scale units times degrees: the grid's cells at fixed steps grow with it."""
    (scale_low, scale_high), (angle_low, angle_high) = pose_range
    return (scale_high - scale_low) * (angle_high - angle_low)


def range_arguments(pose_range):
    """The gamatch-cli options for a range; none for the standard one, which
    is what gamatch-cli searches without them."""
    if pose_range == STANDARD:
        return []
    (scale_low, scale_high), (angle_low, angle_high) = pose_range
    # With '=', so that a negative angle is not read as an option.
    return [f"--scale-range={scale_low:g},{scale_high:g}", f"--angle-range={angle_low:g},{angle_high:g}"]


def found(case, placement):
    x, y, scale, angle = placement
    centre_x = x + case["template_width"] / 2.0
    centre_y = y + case["template_height"] / 2.0
    return (math.hypot(centre_x - case["centre_x"], centre_y - case["centre_y"]) <= CENTRE_PX
            and abs(scale - case["scale"]) <= SCALE_SHARE * case["scale"]
            and abs(grid_baseline.wrapped_angle(angle - case["angle"])) <= ANGLE_DEG)


def set_for(name, seed, sets_root):
    """The set of a range, made when it is missing."""
    if name == "standard" and seed == make_benchmark_set.SEED:
        return STANDING_SET
    folder = os.path.join(sets_root, f"{name}-seed{seed}")
    if not os.path.exists(os.path.join(folder, "truths.csv")):
        (scale_low, scale_high), (angle_low, angle_high) = RANGES[name]
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make_benchmark_set.py"), folder,
                        "--seed", str(seed), f"--scale-range={scale_low:g},{scale_high:g}",
                        f"--angle-range={angle_low:g},{angle_high:g}"], check=True, stderr=subprocess.DEVNULL)
    return folder


def run_grid(set_dir, case, pose_range, method):
    cv2.setNumThreads(1)
    start = time.process_time()
    picture = cv2.imread(os.path.join(set_dir, case["picture"]), cv2.IMREAD_GRAYSCALE)
    gray, mask = grid_baseline.read_template(os.path.join(set_dir, case["template"]))
    grid = grid_baseline.grid_over(*pose_range)
    answers = grid_baseline.grid_search(picture, gray, mask, grid, method)
    return answers, time.process_time() - start


def read_runs(path):
    with open(path, newline="") as source:
        return list(csv.DictReader(source))


def summarise(runs):
    """One row per range and method: runs, found, median CPU per case run."""
    groups = {}
    for run in runs:
        groups.setdefault((run["range"], run["method"]), []).append(run)
    rows = []
    for (name, method), members in groups.items():
        hits = sum(int(run["found"]) for run in members)
        rows.append({
            "range": name,
            "volume": f"{float(members[0]['volume']):g}",
            "method": method,
            "runs": len(members),
            "cases": len({run["case"] for run in members}),
            "found": hits,
            "found_rate": f"{hits / len(members):.3f}",
            "median_cpu_s": f"{statistics.median(float(run['cpu_s']) for run in members):.3f}",
            "mean_cpu_s": f"{statistics.fmean(float(run['cpu_s']) for run in members):.3f}",
        })
    rows.sort(key=lambda row: (float(row["volume"]), row["method"]))
    return rows


def print_summary(rows):
    print(f"{'range':<9} {'volume':>7} {'method':<20} {'runs':>5} {'found':>14} {'median CPU s':>13} {'mean CPU s':>11}")
    for row in rows:
        share = 100.0 * float(row["found_rate"])
        print(f"{row['range']:<9} {row['volume']:>7} {row['method']:<20} {row['runs']:>5} "
              f"{row['found']:>5} ({share:5.1f} %) {row['median_cpu_s']:>13} {row['mean_cpu_s']:>11}")


def plot(rows, path_stem):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(figsize=(6.4, 4.4))
    for method in sorted({row["method"] for row in rows}):
        if method.endswith(" raw"):
            continue  # the same CPU as the refined grid
        points = [row for row in rows if row["method"] == method]
        volumes = [float(row["volume"]) for row in points]
        cpu = [float(row["median_cpu_s"]) for row in points]
        line, = axes.plot(volumes, cpu, marker="o", label=method)
        for index, (row, x, y) in enumerate(zip(points, volumes, cpu)):
            # The search's CPU hardly grows, so its labels take turns above and below the line.
            below = method.startswith("grid") or index % 2 == 1
            axes.annotate(f"{row['range']}, {100.0 * float(row['found_rate']):.0f} % found", (x, y),
                          textcoords="offset points", xytext=(6, -12 if below else 6),
                          fontsize=8, color=line.get_color())
    axes.margins(0.2)  # room for the labels beside the outer points
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xlabel("pose-space volume (scale range × angle range in degrees)")
    axes.set_ylabel("median CPU s per case")
    axes.grid(True, which="both", alpha=0.3)
    axes.legend(loc="lower right")
    figure.tight_layout()
    for extension in ("svg", "png"):
        figure.savefig(f"{path_stem}.{extension}", dpi=120)
    plt.close(figure)


def report(runs, out):
    rows = summarise(runs)
    print_summary(rows)
    with open(os.path.join(out, "summary.csv"), "w", newline="") as target:
        writer = csv.DictWriter(target, fieldnames=list(rows[0].keys()), lineterminator="\n")
        writer.writeheader()
        writer.writerows(rows)
    plot(rows, os.path.join(out, "cpu-by-volume"))


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--ranges", default=",".join(RANGES), help="comma-separated names from RANGES")
    parser.add_argument("--cases", default="", help="only cases whose name matches this regular expression")
    parser.add_argument("--seeds", type=int, default=3, help="gamatch-cli seeds 1..N per case")
    parser.add_argument("--jobs", type=int, default=1, help="single-threaded runs at the same time")
    parser.add_argument("--cli", default=run_benchmark.DEFAULT_CLI, help="the gamatch-cli to run")
    parser.add_argument("--methods", default="robust,grid", help="robust, grid or both")
    parser.add_argument("--robust-args", default="", metavar="ARGS",
                        help="more gamatch-cli arguments for the robust runs, e.g. '--restarts 32'")
    parser.add_argument("--grid-method", choices=list(grid_baseline.METHODS), default="ccoeff_normed",
                        help="the grid's matchTemplate score (default ccoeff_normed)")
    parser.add_argument("--set-seed", type=int, default=make_benchmark_set.SEED,
                        help="the sets' seed; another gives held-out sets")
    parser.add_argument("--sets", default=os.path.join(ROOT, "build", "pose-volume-sets"),
                        help="where the sets of the wider ranges are made")
    parser.add_argument("--out", default=os.path.join(ROOT, "out", "pose-volume"), help="folder for the results")
    parser.add_argument("--table", metavar="RUNS.csv", help="only summarise and plot an earlier runs.csv")
    arguments = parser.parse_args()
    arguments.ranges = arguments.ranges.split(",")
    arguments.methods = arguments.methods.split(",")
    for name in arguments.ranges:
        if name not in RANGES:
            parser.error(f"--ranges: no range {name!r}; there are {', '.join(RANGES)}")
    for method in arguments.methods:
        if method not in ("robust", "grid"):
            parser.error(f"--methods: no method {method!r}; there are robust and grid")
    return arguments


def main():
    arguments = parse_arguments()
    os.makedirs(arguments.out, exist_ok=True)
    if arguments.table:
        report(read_runs(arguments.table), arguments.out)
        return
    plans = []  # (range name, set folder, cases)
    for name in arguments.ranges:
        set_dir = set_for(name, arguments.set_seed, arguments.sets)
        cases = run_benchmark.read_cases(set_dir, arguments.cases)
        if cases:
            plans.append((name, set_dir, cases))
    if not plans:
        sys.exit("no cases")

    runs = []
    with open(os.path.join(arguments.out, "runs.csv"), "w", newline="") as results, \
            concurrent.futures.ProcessPoolExecutor(max_workers=arguments.jobs) as pool:
        writer = csv.DictWriter(results, fieldnames=RUN_FIELDS, lineterminator="\n")
        writer.writeheader()
        futures = {}
        # The grid's long runs first, the widest range first, so that the cheap runs fill the gaps.
        if "grid" in arguments.methods:
            for name, set_dir, cases in reversed(plans):
                for case in cases:
                    future = pool.submit(run_grid, set_dir, case, RANGES[name], arguments.grid_method)
                    futures[future] = (name, case, None)
        if "robust" in arguments.methods:
            for name, set_dir, cases in plans:
                extra = ["--robust", *range_arguments(RANGES[name]), *shlex.split(arguments.robust_args)]
                for case in cases:
                    for seed in range(1, arguments.seeds + 1):
                        future = pool.submit(run_benchmark.run_cli, arguments.cli, set_dir, case, extra, seed)
                        futures[future] = (name, case, seed)
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            name, case, seed = futures[future]
            if seed is None:
                answers, cpu = future.result()
                raw, refined = answers
                method = f"grid {arguments.grid_method}"
                answered = [(method, refined), (method + " raw", raw)]
            else:
                placement, cpu = future.result()
                answered = [("robust", placement)]
            for method, placement in answered:
                run = {"range": name, "volume": f"{volume(RANGES[name]):g}", "method": method,
                       "case": case["case"], "seed": "" if seed is None else seed,
                       **{key: f"{value:.4f}" for key, value in zip(("x", "y", "scale", "angle"), placement)},
                       "cpu_s": f"{cpu:.4f}", "found": int(found(case, placement))}
                runs.append(run)
                # Written as each run ends, so that a long measurement stopped early keeps what it has.
                writer.writerow(run)
            results.flush()
            print(f"\r{done}/{len(futures)} runs", end="", file=sys.stderr, flush=True)
    print(file=sys.stderr)
    report(runs, arguments.out)


if __name__ == "__main__":
    main()
