#!/usr/bin/python3
"""Measures whether gamatch's answers can be trusted: presence, confidence
and instances, on the standing benchmark set and on presence sets made by
make_presence_set.py; and fits the confidence model.

    /usr/bin/python3 tools/measure_presence.py run OUT.csv --standing DIR --presence DIR
        [--seeds N] [--jobs N] [--instances N]
    /usr/bin/python3 tools/measure_presence.py fit TRAIN.csv [MORE.csv ...]
    /usr/bin/python3 tools/measure_presence.py check HELD_OUT.csv [MORE.csv ...] [--plot FILE.svg]
        [--train TRAIN.csv ...]

`run` writes one row per run (and per instance with --instances): the
case, its kind (present, absent, copies), whether the placement is right
(within 2 px at the centre, 0.05 and 1.5 degrees of a true placement), the
answer's present, confidence and evidence, and the CPU seconds. `fit`
fits the logistic model on the answers (first instances) of a run file and
prints its coefficients; `check` prints the targets' table and the
expected calibration error, and draws the reliability plot.
"""
import argparse
import concurrent.futures
import csv
import json
import math
import os
import subprocess
import sys

import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DEFAULT_CLI = os.path.join(ROOT, "build", "app", "gamatch-cli", "gamatch-cli")
TOLERANCE = (2.0, 0.05, 1.5)
FEATURES = ["above_chance", "margin", "template_information", "populations_agreeing", "log_correlation_z"]
BINS = 10


def cases_of(standing, presence):
    cases = []
    if standing:
        with open(os.path.join(standing, "truths.csv")) as f:
            for row in csv.DictReader(f):
                cases.append({"case": "standing/" + row["case"], "kind": "present",
                              "picture": os.path.join(standing, row["picture"]),
                              "template": os.path.join(standing, row["template"]),
                              "side": (int(row["template_width"]), int(row["template_height"])),
                              "truths": [(float(row["x"]), float(row["y"]), float(row["scale"]),
                                          float(row["angle"]))]})
    if presence:
        with open(os.path.join(presence, "cases.csv")) as f:
            for row in csv.DictReader(f):
                truths = [tuple(float(v) for v in t.split()) for t in row["truths"].split(";") if t]
                kind = "absent" if row["kind"] == "absent" else ("present" if len(truths) == 1 else "copies")
                cases.append({"case": "presence/" + row["case"], "kind": kind,
                              "picture": os.path.join(presence, row["picture"]),
                              "template": os.path.join(presence, row["template"]),
                              "side": (int(row["template_width"]), int(row["template_height"])),
                              "truths": truths})
    return cases


def matching_truth(case, instance):
    """The index of the truth the instance lies on, or None."""
    width, height = case["side"]
    for index, (x, y, scale, angle) in enumerate(case["truths"]):
        distance = math.hypot(instance["centre_x"] - (x + width / 2.0), instance["centre_y"] - (y + height / 2.0))
        if distance <= TOLERANCE[0] and abs(instance["scale"] - scale) <= TOLERANCE[1] \
                and abs(instance["angle"] - angle) <= TOLERANCE[2]:
            return index
    return None


def run_case(cli, case, seed, instances):
    command = [cli, "--robust", "--picture", case["picture"], "--template", case["template"], "--seed", str(seed),
               "--quiet", "--json"]
    if instances:
        command += ["--instances", str(instances)]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    _, status, usage = os.wait4(process.pid, 0)
    output, errors = process.stdout.read(), process.stderr.read()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{' '.join(command)}: {errors.strip()}")
    summary = json.loads(output)
    cpu = usage.ru_utime + usage.ru_stime
    answers = summary.get("instances", [summary])
    rows = []
    for rank, answer in enumerate(answers, 1):
        truth = matching_truth(case, answer)
        row = {"case": case["case"], "kind": case["kind"], "copies": len(case["truths"]), "seed": seed,
               "rank": rank, "right": int(truth is not None), "truth": "" if truth is None else truth,
               "present": int(answer["present"]), "confidence": answer["confidence"], "fitness": answer["fitness"],
               "cpu_s": cpu}
        for name in FEATURES:
            row[name] = summary["presence_evidence"][name] if rank == 1 else ""
        rows.append(row)
    return rows


def command_run(arguments):
    cases = cases_of(arguments.standing, arguments.presence)
    if arguments.kinds:
        cases = [c for c in cases if c["kind"] in arguments.kinds.split(",")]
    jobs = [(case, seed) for case in cases for seed in range(1, arguments.seeds + 1)]
    rows = []
    with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
        futures = [pool.submit(run_case, arguments.cli, case, seed, arguments.instances) for case, seed in jobs]
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            rows.extend(future.result())
            print(f"\r{done}/{len(jobs)} runs", end="", file=sys.stderr, flush=True)
    print(file=sys.stderr)
    rows.sort(key=lambda r: (r["case"], r["seed"], r["rank"]))
    with open(arguments.output, "w", newline="") as out:
        writer = csv.DictWriter(out, fieldnames=list(rows[0].keys()), lineterminator="\n")
        writer.writeheader()
        writer.writerows(rows)


def read_rows(path):
    with open(path) as f:
        return list(csv.DictReader(f))


def answers_of(rows):
    return [r for r in rows if r["rank"] == "1"]


def fit_logistic(x, y, ridge=1e-3):
    """Newton's method on the log-likelihood, with a small ridge for separable sets."""
    design = np.hstack([np.ones((len(x), 1)), x])
    weights = np.zeros(design.shape[1])
    for _ in range(100):
        p = 1.0 / (1.0 + np.exp(-design @ weights))
        gradient = design.T @ (y - p) - ridge * weights
        hessian = design.T @ (design * (p * (1 - p))[:, None]) + ridge * np.eye(len(weights))
        step = np.linalg.solve(hessian, gradient)
        weights += step
        if np.abs(step).max() < 1e-10:
            break
    return weights


def command_fit(arguments):
    answers = [answer for path in arguments.runs for answer in answers_of(read_rows(path))]
    chosen = arguments.features.split(",")
    x = np.array([[float(r[name]) for name in chosen] for r in answers])
    y = np.array([float(r["right"]) for r in answers])
    intercept, *chosen_weights = fit_logistic(x, y)
    fitted = dict(zip(chosen, chosen_weights))
    weights = [intercept] + [fitted.get(name, 0.0) for name in FEATURES]
    print("intercept and weights of", FEATURES, "(for check --weights)")
    print(",".join(f"{w:.4f}" for w in weights))


def expected_calibration_error(confidence, right):
    """Bins of equal width; each bin's gap weighted by its share of the answers."""
    error = 0.0
    table = []
    for b in range(BINS):
        low, high = b / BINS, (b + 1) / BINS
        inside = (confidence >= low) & ((confidence < high) if b < BINS - 1 else (confidence <= high))
        if inside.sum() == 0:
            continue
        stated, observed = confidence[inside].mean(), right[inside].mean()
        error += inside.sum() / len(confidence) * abs(stated - observed)
        table.append((low, high, int(inside.sum()), stated, observed))
    return error, table


def rate(count, total):
    return f"{count}/{total} = {100.0 * count / total:.1f} %" if total else "-"


def rescored(rows, weights):
    """The answers' confidence and present from their evidence under other weights, as the
    program computes them (JudgePresence), for trying a model before building it."""
    for r in rows:
        if r["rank"] == "1" and r["above_chance"] != "":
            logit = weights[0] + sum(w * float(r[name]) for w, name in zip(weights[1:], FEATURES))
            flat = float(r["template_information"]) == 0.0 and float(r["above_chance"]) == 0.0
            confidence = 0.0 if flat else 1.0 / (1.0 + math.exp(-logit))
            r["confidence"] = str(confidence)
            r["present"] = "1" if confidence >= 0.5 else "0"
    return rows


def command_check(arguments):
    # Sets made with other seeds share case names: a run is its file's case and seed.
    rows = [dict(row, file=path) for path in arguments.runs for row in read_rows(path)]
    if arguments.weights:
        rows = rescored(rows, [float(w) for w in arguments.weights.split(",")])
    answers = answers_of(rows)
    present = [r for r in answers if r["kind"] == "present"]
    absent = [r for r in answers if r["kind"] == "absent"]
    print("| target | measured |\n|---|---|")
    print(f"| present cases: say present, placed within 2 px, 0.05, 1.5 deg (>= 98 %) | "
          f"{rate(sum(r['present'] == '1' and r['right'] == '1' for r in present), len(present))} |")
    print(f"| present cases: placed right, whatever they say | "
          f"{rate(sum(r['right'] == '1' for r in present), len(present))} |")
    print(f"| absent cases: say absent (>= 97 %) | {rate(sum(r['present'] == '0' for r in absent), len(absent))} |")
    copies_runs = {}
    for r in rows:
        if r["kind"] in ("copies", "present") and r["case"].startswith("presence/"):
            # Pictures made with copies (one copy counts as a present case).
            copies_runs.setdefault((r["file"], r["case"], r["seed"]), []).append(r)
    if any(len(v) > 1 for v in copies_runs.values()):
        total = found = false = 0
        for instances in copies_runs.values():
            copies = int(instances[0]["copies"])
            total += copies
            hit = {r["truth"] for r in instances if r["present"] == "1" and r["right"] == "1"}
            found += len(hit)
            false += sum(r["present"] == "1" and r["right"] == "0" for r in instances)
        print(f"| copies found, present and placed (>= 95 %) | {rate(found, total)} |")
        print(f"| false instances per picture (<= 0.1) | {false}/{len(copies_runs)} = "
              f"{false / len(copies_runs):.2f} |")
    confidence = np.array([float(r["confidence"]) for r in answers])
    right = np.array([float(r["right"]) for r in answers])
    error, table = expected_calibration_error(confidence, right)
    print(f"| expected calibration error, {BINS} bins (<= 0.05) | {error:.3f} over {len(answers)} answers |")
    cpu = np.array([float(r["cpu_s"]) for r in answers])
    print(f"| mean CPU per run | {cpu.mean():.2f} s |")
    print("\nbin, answers, stated, observed")
    for low, high, count, stated, observed in table:
        print(f"[{low:.1f}, {high:.1f}), {count}, {stated:.3f}, {observed:.3f}")
    if arguments.plot:
        plot(arguments.plot, table, error, arguments.train,
             [float(w) for w in arguments.weights.split(",")] if arguments.weights else None)


def plot(path, table, error, train_paths, weights):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    figure, axes = plt.subplots(figsize=(5, 5))
    axes.plot([0, 1], [0, 1], color="gray", linestyle="--", label="perfect calibration")
    if train_paths:
        rows = [row for train_path in train_paths for row in read_rows(train_path)]
        train_rows = answers_of(rescored(rows, weights) if weights else rows)
        _, train = expected_calibration_error(np.array([float(r["confidence"]) for r in train_rows]),
                                              np.array([float(r["right"]) for r in train_rows]))
        axes.plot([t[3] for t in train], [t[4] for t in train], marker="s", color="tab:orange",
                  label="training set")
    axes.plot([t[3] for t in table], [t[4] for t in table], marker="o", color="tab:blue",
              label=f"held-out set (ECE {error:.3f})")
    for low, high, count, stated, observed in table:
        axes.annotate(str(count), (stated, observed), textcoords="offset points", xytext=(4, -10), fontsize=8)
    axes.set_xlabel("stated confidence (mean in each bin of 0.1)")
    axes.set_ylabel("share of answers placed right")
    axes.set_xlim(0, 1)
    axes.set_ylim(0, 1)
    axes.set_title("Reliability of the confidence (answers per bin)")
    axes.legend(loc="lower right")
    figure.tight_layout()
    figure.savefig(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    run = commands.add_parser("run")
    run.add_argument("output")
    run.add_argument("--standing")
    run.add_argument("--presence")
    run.add_argument("--seeds", type=int, default=1)
    run.add_argument("--jobs", type=int, default=2)
    run.add_argument("--instances", type=int, default=0)
    run.add_argument("--kinds", help="only cases of these kinds: present, absent, copies (comma list)")
    run.add_argument("--cli", default=DEFAULT_CLI)
    fit = commands.add_parser("fit")
    fit.add_argument("runs", nargs="+")
    fit.add_argument("--features", default="margin,template_information,log_correlation_z",
                     help="the evidence the model weighs (default: the program's model)")
    check = commands.add_parser("check")
    check.add_argument("runs", nargs="+", help="held-out run files, judged together")
    check.add_argument("--plot")
    check.add_argument("--train", nargs="+", help="the training runs, drawn beside the held-out ones")
    check.add_argument("--weights", help="intercept and weights to rescore the answers with, as fit prints them")
    arguments = parser.parse_args()
    {"run": command_run, "fit": command_fit, "check": command_check}[arguments.command](arguments)


if __name__ == "__main__":
    main()
