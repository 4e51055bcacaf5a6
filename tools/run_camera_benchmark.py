#!/usr/bin/python3
"""Runs gamatch-cli --robust, the pyramid peer and the brute grid side by
side on a set made by make_camera_set.py (or make_presence_set.py), and
prints found rates, CPU per case and the ratios per case.

    /usr/bin/python3 tools/run_camera_benchmark.py SET [SET ...] [--seeds N] [--jobs N]
        [--cases REGEX] [--methods robust,peer,grid] [--grid-cases REGEX] [--more-instances K]
        [--cli PATH] [--results FILE.csv]
    /usr/bin/python3 tools/run_camera_benchmark.py --table FILE.csv [FILE.csv ...]

Each case is searched over its own pose range (the set's scale_range and
angle_range, or the standard range). Found: the answer says present and
lies within 2 px at the centre, 3 % in scale and 1.5 degrees of a truth;
an absent case is found when the answer says absent. Copies are searched
with --instances set to their number (--more-instances K adds a run of
gamatch asking K more, for the cost of asking too many). The peers have no
presence model: they say present when their best score reaches
PEER_PRESENT. CPU: user + system of the gamatch-cli process, and the
process time of a single-threaded worker for the peers, loading included.
The brute grid over the whole range would take hours a case: it runs only
on the cases --grid-cases matches (default: the standard range's
3000 x 2000 pictures).
"""
import argparse
import concurrent.futures
import csv
import json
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
import pyramid_peer

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DEFAULT_CLI = os.path.join(ROOT, "build", "app", "gamatch-cli", "gamatch-cli")
TOLERANCE = (2.0, 0.03, 1.5)  # pixels at the centre, share of the scale, degrees
PEER_PRESENT = 0.8
STANDARD_RANGE = ("1,2", "-15,15")
DEFAULT_GRID_CASES = r"3000x2000"
REFUSED = (math.nan, math.nan, math.nan, math.nan)


def read_set(set_dir, pattern):
    cases = []
    with open(os.path.join(set_dir, "cases.csv")) as source:
        for row in csv.DictReader(source):
            if pattern and not re.search(pattern, row["case"]):
                continue
            truths = [tuple(float(v) for v in t.split()) for t in row["truths"].split(";") if t]
            ranges = (row.get("scale_range") or STANDARD_RANGE[0], row.get("angle_range") or STANDARD_RANGE[1])
            cases.append({"set": os.path.basename(os.path.normpath(set_dir)), "case": row["case"],
                          "kind": row["kind"], "template_kind": row.get("template_kind", ""),
                          "picture": os.path.join(set_dir, row["picture"]),
                          "template": os.path.join(set_dir, row["template"]),
                          "side": (int(row["template_width"]), int(row["template_height"])),
                          "truths": truths, "ranges": ranges,
                          "range": "standard" if ranges == STANDARD_RANGE else "whole"})
    return cases


def pose_range(text):
    low, high = (float(v) for v in text.split(","))
    return low, high


def matching_truth(case, answer):
    """The index of the truth the answer (centre_x, centre_y, scale, angle) lies on, or None."""
    width, height = case["side"]
    centre_x, centre_y, scale, angle = answer
    for index, (x, y, true_scale, true_angle) in enumerate(case["truths"]):
        distance = math.hypot(centre_x - (x + width / 2.0), centre_y - (y + height / 2.0))
        angle_error = abs((angle - true_angle + 180.0) % 360.0 - 180.0)
        if distance <= TOLERANCE[0] and abs(scale - true_scale) <= TOLERANCE[1] * true_scale \
                and angle_error <= TOLERANCE[2]:
            return index
    return None


def instances_asked(case, more):
    return max(1, len(case["truths"])) + more if case["kind"] == "copies" else 1


def run_robust(cli, case, seed, more, extra=()):
    command = [cli, "--robust", *extra, "--picture", case["picture"], "--template", case["template"], "--seed", str(seed),
               "--quiet", "--json", "--scale-range", case["ranges"][0], f"--angle-range={case['ranges'][1]}"]
    asked = instances_asked(case, more)
    if asked > 1:
        command += ["--instances", str(asked)]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    # The summary is far below a pipe's buffer, so waiting first cannot block.
    _, status, usage = os.wait4(process.pid, 0)
    output, errors = process.stdout.read(), process.stderr.read()
    cpu = usage.ru_utime + usage.ru_stime
    if os.waitstatus_to_exitcode(status) != 0:
        if "over the limit" in errors:
            # A picture the program refuses is a case it did not find.
            return [(REFUSED, False, "", math.nan)], cpu
        raise RuntimeError(f"{' '.join(command)}: {errors.strip()}")
    summary = json.loads(output)
    answers = [((a["centre_x"], a["centre_y"], a["scale"], a["angle"]), bool(a["present"]), a["confidence"],
                a["fitness"]) for a in summary.get("instances", [summary])]
    return answers, cpu


def run_peer(case, more, settings):
    cv2.setNumThreads(1)
    start = time.process_time()
    picture = cv2.imread(case["picture"], cv2.IMREAD_GRAYSCALE)
    gray, mask = pyramid_peer.read_template(case["template"])
    top_side, step_pixels, sites = settings
    peer = pyramid_peer.PyramidPeer(picture, gray, mask, pose_range(case["ranges"][0]), pose_range(case["ranges"][1]),
                                    top_side, step_pixels, sites)
    found = peer.search(instances_asked(case, more))
    answers = [((c.centre_x, c.centre_y, c.scale, c.angle), c.score >= PEER_PRESENT, "", c.score) for c in found]
    return answers, time.process_time() - start


def run_grid(case, more):
    cv2.setNumThreads(1)
    start = time.process_time()
    picture = cv2.imread(case["picture"], cv2.IMREAD_GRAYSCALE)
    gray, mask = grid_baseline.read_template(case["template"])
    grid = grid_baseline.grid_over(pose_range(case["ranges"][0]), pose_range(case["ranges"][1]))
    _, (x, y, scale, angle), score = grid_baseline.grid_search(picture, gray, mask, grid, with_score=True)
    width, height = case["side"]
    answer = ((x + width / 2.0, y + height / 2.0, scale, angle), score >= PEER_PRESENT, "", score)
    return [answer], time.process_time() - start


def result_rows(method, case, seed, answers, cpu):
    rows = []
    for rank, (answer, present, confidence, score) in enumerate(answers, 1):
        truth = matching_truth(case, answer)
        rows.append({"set": case["set"], "method": method, "case": case["case"], "kind": case["kind"],
                     "template_kind": case["template_kind"], "range": case["range"], "copies": len(case["truths"]),
                     "seed": seed, "rank": rank, "centre_x": f"{answer[0]:.3f}", "centre_y": f"{answer[1]:.3f}",
                     "scale": f"{answer[2]:.5f}", "angle": f"{answer[3]:.3f}", "present": int(present),
                     "confidence": confidence, "score": f"{score:.4f}",
                     "truth": "" if truth is None else truth, "cpu_s": f"{cpu:.3f}"})
    return rows


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("sets", nargs="*", help="set folders with cases.csv")
    parser.add_argument("--cli", default=DEFAULT_CLI)
    parser.add_argument("--robust-args", default="", help="more gamatch-cli arguments, such as --pose-grid")
    parser.add_argument("--seeds", type=int, default=1, help="gamatch seeds 1..N per case")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--cases", default="", help="only cases whose name matches")
    parser.add_argument("--methods", default="robust,peer,grid")
    parser.add_argument("--grid-cases", default=DEFAULT_GRID_CASES,
                        help="the standard-range cases the brute grid runs on (regular expression)")
    parser.add_argument("--more-instances", type=int, default=0,
                        help="also run gamatch on the copies asking this many more instances")
    parser.add_argument("--peer", default=f"{pyramid_peer.TOP_SIDE},{pyramid_peer.STEP_PIXELS},{pyramid_peer.SITES}",
                        metavar="TOP,STEP,SITES", help="the pyramid peer's top side, grid step in pixels, sites")
    parser.add_argument("--skip", nargs="+", default=[], metavar="RESULTS.csv",
                        help="leave out the runs these results files hold already (method, set, case, seed)")
    parser.add_argument("--results", help="CSV file for every answer")
    parser.add_argument("--table", nargs="+", metavar="RESULTS.csv", help="only print the tables of results files")
    return parser.parse_args()


def run_all(arguments):
    cases = [case for set_dir in arguments.sets for case in read_set(set_dir, arguments.cases)]
    methods = arguments.methods.split(",")
    done = {(r["method"], r["set"], r["case"], str(r["seed"])) for path in arguments.skip for r in csv.DictReader(open(path))}
    jobs = []
    for case in cases:
        if "grid" in methods and case["range"] == "standard" and re.search(arguments.grid_cases, case["case"]) \
                and case["kind"] == "present":
            jobs.append(("grid", case, "", 0))
        if "peer" in methods:
            jobs.append(("peer", case, "", 0))
        if "robust" in methods:
            for seed in range(1, arguments.seeds + 1):
                jobs.append(("robust", case, seed, 0))
                if arguments.more_instances and case["kind"] == "copies":
                    jobs.append(("robust+more", case, seed, arguments.more_instances))
    jobs = [job for job in jobs if (job[0], job[1]["set"], job[1]["case"], str(job[2])) not in done]
    extra = shlex.split(arguments.robust_args)
    top_side, step_pixels, sites = arguments.peer.split(",")
    peer_settings = (float(top_side), float(step_pixels), int(sites))
    rows = []
    out = open(arguments.results, "w", newline="") if arguments.results else None
    writer = None
    with concurrent.futures.ProcessPoolExecutor(max_workers=arguments.jobs) as pool:
        futures = {}
        for method, case, seed, more in jobs:
            if method.startswith("robust"):
                futures[pool.submit(run_robust, arguments.cli, case, seed, more, extra)] = (method, case, seed)
            elif method == "peer":
                futures[pool.submit(run_peer, case, more, peer_settings)] = (method, case, seed)
            else:
                futures[pool.submit(run_grid, case, more)] = (method, case, seed)
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            method, case, seed = futures[future]
            answers, cpu = future.result()
            new = result_rows(method, case, seed, answers, cpu)
            rows.extend(new)
            if out:
                # Written as each run ends, so that a long measurement stopped early keeps what it has.
                if writer is None:
                    writer = csv.DictWriter(out, fieldnames=list(new[0].keys()), lineterminator="\n")
                    writer.writeheader()
                writer.writerows(new)
                out.flush()
            print(f"\r{done}/{len(futures)} runs", end="", file=sys.stderr, flush=True)
    print(file=sys.stderr)
    return rows


def percent(count, total):
    return f"{100.0 * count / total:5.1f} % ({count}/{total})" if total else "-"


def runs_of(rows):
    """(set, method, case, seed) -> the run's answers in rank order."""
    runs = {}
    for row in rows:
        runs.setdefault((row["set"], row["method"], row["case"], str(row["seed"])), []).append(row)
    for answers in runs.values():
        answers.sort(key=lambda r: int(r["rank"]))
    return runs


def run_found(answers):
    """A run's verdict: present and absent cases by the first answer; copies: (found, false)."""
    first = answers[0]
    if first["kind"] == "absent":
        return int(first["present"]) == 0
    if first["kind"] == "present":
        return int(first["present"]) == 1 and first["truth"] == "0"
    hit = {a["truth"] for a in answers if int(a["present"]) == 1 and a["truth"] != ""}
    false = sum(1 for a in answers if int(a["present"]) == 1 and a["truth"] == "")
    return len(hit), false


def print_tables(rows):
    runs = runs_of(rows)
    methods = sorted({key[1] for key in runs}, key=lambda m: ["robust", "robust+more", "peer", "grid"].index(m)
                     if m in ("robust", "robust+more", "peer", "grid") else 9)
    groups = sorted({(r["set"], r["range"]) for r in rows})
    for set_name, range_name in groups:
        print(f"\n## {set_name}, {range_name} range")
        print("| method | present found | texture | text | logo | absent said absent | copies found | "
              "false per picture | median CPU s | mean CPU s | refused |")
        print("|---|---|---|---|---|---|---|---|---|---|---|")
        for method in methods:
            keyed = {k: v for k, v in runs.items() if k[0] == set_name and k[1] == method
                     and v[0]["range"] == range_name}
            if not keyed:
                continue
            cells = []
            present = [v for v in keyed.values() if v[0]["kind"] == "present"]
            cells.append(percent(sum(run_found(v) for v in present), len(present)))
            for kind in ("texture", "text", "logo"):
                chosen = [v for v in present if v[0]["template_kind"] == kind]
                cells.append(percent(sum(run_found(v) for v in chosen), len(chosen)))
            absent = [v for v in keyed.values() if v[0]["kind"] == "absent"]
            cells.append(percent(sum(run_found(v) for v in absent), len(absent)))
            copies = [v for v in keyed.values() if v[0]["kind"] == "copies"]
            if copies:
                verdicts = [run_found(v) for v in copies]
                cells.append(percent(sum(f for f, _ in verdicts), sum(int(v[0]["copies"]) for v in copies)))
                cells.append(f"{sum(x for _, x in verdicts) / len(copies):.2f}")
            else:
                cells += ["-", "-"]
            cpu = [float(v[0]["cpu_s"]) for v in keyed.values() if v[0]["score"] != "nan"] or [0.0]
            cells.append(f"{statistics.median(cpu):.2f}")
            cells.append(f"{statistics.mean(cpu):.2f}")
            cells.append(str(sum(v[0]["score"] == "nan" for v in keyed.values())))
            print(f"| {method} | " + " | ".join(cells) + " |")
        print_ratios(runs, set_name, range_name)


def print_ratios(runs, set_name, range_name):
    """gamatch's CPU over each peer's, per case (gamatch's mean over seeds), on the cases both ran."""
    def cpu_by_case(method):
        per_case = {}
        for key, answers in runs.items():
            # Refused pictures cost nothing and say nothing of the search's cost.
            if key[0] == set_name and key[1] == method and answers[0]["range"] == range_name \
                    and answers[0]["score"] != "nan":
                per_case.setdefault(key[2], []).append(float(answers[0]["cpu_s"]))
        return {case: statistics.mean(values) for case, values in per_case.items()}

    robust = cpu_by_case("robust")
    for peer in ("peer", "grid"):
        other = cpu_by_case(peer)
        shared = sorted(set(robust) & set(other))
        if not shared:
            continue
        ratios = sorted(robust[c] / other[c] for c in shared)
        print(f"robust / {peer} CPU per case over {len(shared)} cases: median {statistics.median(ratios):.3f}, "
              f"{ratios[0]:.3f} to {ratios[-1]:.3f}; sums {sum(robust[c] for c in shared):.1f} s / "
              f"{sum(other[c] for c in shared):.1f} s")
    more = cpu_by_case("robust+more")
    shared = sorted(set(robust) & set(more))
    if shared:
        ratios = sorted(more[c] / robust[c] for c in shared)
        print(f"more instances asked / the right number, CPU per case over {len(shared)} cases: "
              f"median {statistics.median(ratios):.2f}, {ratios[0]:.2f} to {ratios[-1]:.2f}")


def main():
    arguments = parse_arguments()
    if arguments.table:
        rows = [row for path in arguments.table for row in csv.DictReader(open(path))
                if not arguments.cases or re.search(arguments.cases, row["case"])]
    else:
        if not arguments.sets:
            sys.exit("give a set folder")
        rows = run_all(arguments)
    print_tables(rows)


if __name__ == "__main__":
    main()
