#!/usr/bin/python3
"""Runs two gamatch-cli builds side by side on the robust search's standing
sets and reports every run whose answer differs: a refactoring must keep
every run the same, evaluations included.

    /usr/bin/python3 tools/compare_answers.py [--baseline CLI] [--candidate CLI]
        [--sets standing,third,presence,copies,wide] [--seeds N] [--jobs N]
        [--work DIR] [--tolerance T] [--fresh-baseline]

The sets: standing (data/benchmark), third (make_benchmark_set.py --seed 9),
presence (make_presence_set.py: absent templates and copies, one instance
asked for), copies (the same set's pictures with copies, as many instances
asked for as there are copies) and wide (make_benchmark_set.py over scale
0.5..3 on the whole circle, searched over that range); on request, parts
(the standing set searched with the correlation's parts instead of the
preset: --fitness ncc --mask --refine --pyramid --candidates 3 with restarts). The made sets and the
baseline's answers are kept under --work, so a second comparison runs only
the candidate; the candidate's are kept there too (candidate-answers.json),
and --baseline-answers compares against a copy of them instead, which tells
one change from the next. Two runs differ when a placement coordinate, the fitness,
presence or confidence of any instance differs by more than --tolerance, or
the evaluations differ. Prints the differing runs, then for each set and
build how many truths were found (and every run where that or its present
instances changed) and how many instances were judged present
(absent templates' runs apart, where fewer is better). Exits 1
when any run differs.
"""
import argparse
import concurrent.futures
import csv
import json
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
TOOLS = os.path.join(ROOT, "tools")
# The sets' makers need the system's OpenCV and scikit-image.
PYTHON = "/usr/bin/python3"
DEFAULT_BASELINE = "/work/baseline/app/gamatch-cli/gamatch-cli"
DEFAULT_CANDIDATE = os.path.join(ROOT, "build", "app", "gamatch-cli", "gamatch-cli")
SETS = ["standing", "third", "presence", "copies", "wide"]
# Beyond the preset, with --sets: the standing set searched by the correlation's
# parts one by one, where no early end or matched blur applies.
PARTS = ["--fitness", "ncc", "--mask", "--refine", "--pyramid", "--candidates", "3", "--restarts", "8", "--stall", "10"]
MORE_SETS = ["parts"]
WIDE = ((0.5, 3.0), (-180.0, 180.0))
# A truth is found within these: centre distance in pixels, scale share, degrees.
CENTRE_PX, SCALE_SHARE, ANGLE_DEG = 2.0, 0.03, 1.5
COMPARED = ["x", "y", "scale", "angle", "fitness", "confidence"]


def made_set(work, name, arguments):
    """A set made by a tool of ours under `work`, once."""
    folder = os.path.join(work, name)
    marker = os.path.join(folder, "made")
    if not os.path.exists(marker):
        subprocess.run([PYTHON, *arguments, folder], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        open(marker, "w").close()
    return folder


def benchmark_cases(folder, label, extra):
    with open(os.path.join(folder, "truths.csv")) as f:
        return [{"id": f"{label}/{row['case']}", "set": label, "picture": os.path.join(folder, row["picture"]),
                 "template": os.path.join(folder, row["template"]), "args": extra,
                 "side": (float(row["template_width"]), float(row["template_height"])),
                 "truths": [(float(row["x"]), float(row["y"]), float(row["scale"]), float(row["angle"]))]}
                for row in csv.DictReader(f)]


def presence_cases(folder, label, copies_only):
    cases = []
    with open(os.path.join(folder, "cases.csv")) as f:
        for row in csv.DictReader(f):
            truths = [tuple(float(v) for v in t.split()) for t in row["truths"].split(";") if t]
            if copies_only and len(truths) < 2:
                continue
            extra = ["--instances", str(len(truths))] if copies_only else []
            group = "absent" if row["kind"] == "absent" else label
            cases.append({"id": f"{label}/{row['case']}", "set": group, "picture": os.path.join(folder, row["picture"]),
                          "template": os.path.join(folder, row["template"]), "args": extra,
                          "side": (float(row["template_width"]), float(row["template_height"])), "truths": truths})
    return cases


def cases_of(names, work):
    cases = []
    if "standing" in names:
        cases += benchmark_cases(os.path.join(ROOT, "data", "benchmark"), "standing", [])
    if "third" in names:
        third = made_set(work, "third", [os.path.join(TOOLS, "make_benchmark_set.py"), "--seed", "9"])
        cases += benchmark_cases(third, "third", [])
    if "presence" in names or "copies" in names:
        presence = made_set(work, "presence", [os.path.join(TOOLS, "make_presence_set.py")])
        if "presence" in names:
            cases += presence_cases(presence, "presence", False)
        if "copies" in names:
            cases += presence_cases(presence, "copies", True)
    if "parts" in names:
        cases += benchmark_cases(os.path.join(ROOT, "data", "benchmark"), "parts", PARTS)
    if "wide" in names:
        (s0, s1), (a0, a1) = WIDE
        ranges = [f"--scale-range={s0:g},{s1:g}", f"--angle-range={a0:g},{a1:g}"]
        wide = made_set(work, "wide", [os.path.join(TOOLS, "make_benchmark_set.py"), *ranges])
        cases += benchmark_cases(wide, "wide", ranges)
    return cases


def run(cli, case, seed):
    """The run's instances, evaluations and its summary's presence, from --json."""
    preset = [] if case["set"] == "parts" else ["--robust"]
    command = [cli, *preset, "--picture", case["picture"], "--template", case["template"], "--seed", str(seed),
               "--quiet", "--json", *case["args"]]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: exit {done.returncode}: {done.stderr.strip()}")
    summary = json.loads(done.stdout)
    instances = [{key: answer[key] for key in COMPARED + ["present", "centre_x", "centre_y"]}
                 for answer in summary.get("instances", [summary])]
    return {"evaluations": summary["evaluations"], "restarts": summary["restarts"], "instances": instances}


def key_of(case, seed):
    return f"{case['id']}#{' '.join(case['args'])}#{seed}"


def run_all(cli, jobs, runs):
    results = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futures = {pool.submit(run, cli, case, seed): key_of(case, seed) for case, seed in runs}
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            results[futures[future]] = future.result()
            if sys.stderr.isatty():
                print(f"\r{cli}: {done}/{len(runs)} runs", end="", file=sys.stderr, flush=True)
    print(f"\r{cli}: {len(runs)} runs", file=sys.stderr)
    return results


def differences(before, after, tolerance):
    """What differs between two runs' results, as words; empty when they agree."""
    said = []
    if before["evaluations"] != after["evaluations"]:
        said.append(f"evaluations {before['evaluations']} -> {after['evaluations']}")
    if len(before["instances"]) != len(after["instances"]):
        said.append(f"instances {len(before['instances'])} -> {len(after['instances'])}")
    for rank, (b, a) in enumerate(zip(before["instances"], after["instances"]), 1):
        for field in COMPARED:
            if abs(b[field] - a[field]) > tolerance:
                said.append(f"#{rank} {field} {b[field]:.9g} -> {a[field]:.9g}")
        if b["present"] != a["present"]:
            said.append(f"#{rank} present {b['present']} -> {a['present']}")
    return said


def truths_found(case, result):
    """How many of the case's truths some instance lies on."""
    width, height = case["side"]
    found = set()
    for answer in result["instances"]:
        for index, (x, y, scale, angle) in enumerate(case["truths"]):
            distance = math.hypot(answer["centre_x"] - (x + width / 2.0), answer["centre_y"] - (y + height / 2.0))
            turn = (answer["angle"] - angle + 180.0) % 360.0 - 180.0
            if distance <= CENTRE_PX and abs(answer["scale"] - scale) <= SCALE_SHARE * scale \
                    and abs(turn) <= ANGLE_DEG:
                found.add(index)
    return len(found)


def counts(runs, results):
    """Per set: truths found, truths there are, instances judged present, runs."""
    table = {}
    for case, seed in runs:
        row = table.setdefault(case["set"], [0, 0, 0, 0])
        result = results[key_of(case, seed)]
        row[0] += truths_found(case, result)
        row[1] += len(case["truths"])
        row[2] += sum(answer["present"] for answer in result["instances"])
        row[3] += 1
    return table


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--baseline", default=DEFAULT_BASELINE, help="the gamatch-cli to compare against")
    parser.add_argument("--candidate", default=DEFAULT_CANDIDATE, help="the gamatch-cli compared")
    parser.add_argument("--sets", default=",".join(SETS), help="comma-separated names of " + ", ".join(SETS))
    parser.add_argument("--seeds", type=int, default=2, help="seeds 1..N a case")
    parser.add_argument("--jobs", type=int, default=6, help="runs at the same time")
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "gamatch-compare"),
                        help="where the made sets and the baseline's answers are kept")
    parser.add_argument("--tolerance", type=float, default=1e-9)
    parser.add_argument("--fresh-baseline", action="store_true", help="run the baseline again")
    parser.add_argument("--baseline-answers", metavar="FILE.json",
                        help="compare against answers kept earlier (a copy of WORK/candidate-answers.json)")
    arguments = parser.parse_args()
    names = arguments.sets.split(",")
    unknown = [n for n in names if n not in SETS + MORE_SETS]
    if unknown:
        parser.error(f"--sets: no set {unknown[0]!r}; there are " + ", ".join(SETS + MORE_SETS))
    os.makedirs(arguments.work, exist_ok=True)
    runs = [(case, seed) for case in cases_of(names, arguments.work) for seed in range(1, arguments.seeds + 1)]

    stored_path = arguments.baseline_answers or os.path.join(arguments.work, "baseline-answers.json")
    stored = {}
    if os.path.exists(stored_path) and not arguments.fresh_baseline:
        with open(stored_path) as f:
            stored = json.load(f)
        if not arguments.baseline_answers and stored.get("cli") != os.path.realpath(arguments.baseline):
            stored = {}
    baseline = stored.get("results", {})
    missing = [(case, seed) for case, seed in runs if key_of(case, seed) not in baseline]
    baseline.update(run_all(arguments.baseline, arguments.jobs, missing) if missing else {})
    if not arguments.baseline_answers:
        with open(stored_path, "w") as f:
            json.dump({"cli": os.path.realpath(arguments.baseline), "results": baseline}, f)
    candidate = run_all(arguments.candidate, arguments.jobs, runs)
    # Kept, so that two candidates can be told apart with --baseline-answers.
    with open(os.path.join(arguments.work, "candidate-answers.json"), "w") as f:
        json.dump({"cli": os.path.realpath(arguments.candidate), "results": candidate}, f)

    differing = 0
    judged_otherwise = []
    for case, seed in runs:
        key = key_of(case, seed)
        said = differences(baseline[key], candidate[key], arguments.tolerance)
        if said:
            differing += 1
            print(f"{case['id']} {' '.join(case['args'])} seed {seed}: " + "; ".join(said))
        found = (truths_found(case, baseline[key]), truths_found(case, candidate[key]))
        present = tuple(sum(a["present"] for a in r["instances"]) for r in (baseline[key], candidate[key]))
        if found[0] != found[1] or present[0] != present[1]:
            judged_otherwise.append(f"{case['id']} {' '.join(case['args'])} seed {seed}: found {found[0]} -> "
                                    f"{found[1]}, present {present[0]} -> {present[1]}")
    before, after = counts(runs, baseline), counts(runs, candidate)
    print(f"{differing} of {len(runs)} runs differ; {len(judged_otherwise)} found or judged present otherwise")
    for line in judged_otherwise:
        print("  " + line)
    print("set        found before  after   of  present before  after  runs")
    for name in before:
        b, a = before[name], after[name]
        print(f"{name:<10} {b[0]:>12} {a[0]:>6} {b[1]:>4} {b[2]:>15} {a[2]:>6} {b[3]:>4}")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
