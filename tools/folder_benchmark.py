#!/usr/bin/python3
"""Measures a folder run against one process per picture: makes a folder of
pictures (half of them hold the stored template, turned and scaled a little),
searches it with one gamatch-cli run at --jobs 1, 2 and one per core, and
does the same work with one gamatch-cli process per picture under GNU
parallel at as many processes at once; prints pictures per second side by
side, and checks that both give every picture the same answer.

    /usr/bin/python3 tools/folder_benchmark.py [--cli PATH] [--pictures N]
        [--size WxH] [--jobs 1,2,15] [--search ARGS] [--keep DIR] [--csv FILE]

Wall-clock time of the whole command, start-up and reading included; the
machine's other load counts too, so compare the columns of one run.
"""
import argparse
import csv
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def make_pictures(folder, count, width, height, template_path):
    """Smooth noise pictures; the even ones hold the template once."""
    rng = np.random.default_rng(20270105)
    templ = Image.open(template_path).convert("L")
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        coarse = rng.random((height // 8 + 2, width // 8 + 2)) * 255
        background = Image.fromarray(coarse.astype(np.uint8)).resize((width, height), Image.BICUBIC)
        picture = np.asarray(background, dtype=np.float64) + rng.normal(0, 6, (height, width))
        picture = Image.fromarray(np.clip(picture, 0, 255).astype(np.uint8))
        if i % 2 == 0:
            scale = rng.uniform(1.0, 1.6)
            placed = templ.resize((round(templ.width * scale), round(templ.height * scale)), Image.BICUBIC)
            placed = placed.rotate(rng.uniform(-10, 10), resample=Image.BICUBIC, expand=False)
            x = int(rng.integers(0, width - placed.width))
            y = int(rng.integers(0, height - placed.height))
            picture.paste(placed, (x, y))
        picture.save(os.path.join(folder, f"picture-{i:03d}.png"))
    return sorted(os.path.join(folder, name) for name in os.listdir(folder))


def timed(command, **kwargs):
    began = time.perf_counter()
    done = subprocess.run(command, capture_output=True, text=True, **kwargs)
    seconds = time.perf_counter() - began
    if done.returncode != 0:
        sys.exit(f"{shlex.join(command)} failed ({done.returncode}): {done.stderr.strip()}")
    return seconds, done.stdout


def answers_of_folder_run(text):
    return {line["picture"]: (line["x"], line["y"], line["scale"], line["angle"], line.get("present"))
            for line in map(json.loads, text.splitlines())}


def answers_of_processes(text, pictures):
    # parallel --keep-order prints each picture's summary in the order given.
    lines = text.splitlines()
    if len(lines) != len(pictures):
        sys.exit(f"expected {len(pictures)} summaries from the processes, got {len(lines)}")
    answers = {}
    for picture, line in zip(pictures, lines):
        summary = json.loads(line)
        answers[picture] = (summary["x"], summary["y"], summary["scale"], summary["angle"], summary.get("present"))
    return answers


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", default=os.path.join(ROOT, "build/app/gamatch-cli/gamatch-cli"))
    parser.add_argument("--pictures", type=int, default=100)
    parser.add_argument("--size", default="320x240")
    parser.add_argument("--jobs", default=f"1,2,{os.cpu_count()}")
    parser.add_argument("--search", default="--robust", help="the search options, the same for both ways")
    parser.add_argument("--keep", help="make the pictures in this folder and keep them")
    parser.add_argument("--csv", help="also write the figures to this file")
    args = parser.parse_args()
    if shutil.which("parallel") is None:
        sys.exit("GNU parallel is not installed (./scripts/install-packages.sh installs it)")
    width, height = (int(v) for v in args.size.split("x"))
    template = os.path.join(ROOT, "data/template.bmp")
    scratch = tempfile.mkdtemp(prefix="gamatch-folder-benchmark-")
    folder = args.keep or os.path.join(scratch, "pictures")
    try:
        pictures = make_pictures(folder, args.pictures, width, height, template)
        search = shlex.split(args.search) + ["--seed", "1", "--quiet", "--json"]
        rows = []
        print(f"{len(pictures)} pictures of {width} x {height}, search: {args.search}; "
              f"{os.cpu_count()} cores")
        print(f"{'jobs':>5}  {'folder run':>12}  {'one process each':>17}  {'ratio':>6}")
        for jobs in (int(j) for j in args.jobs.split(",")):
            folder_seconds, folder_out = timed(
                [args.cli, folder, "--template", template, "--jobs", str(jobs)] + search)
            command = shlex.join([args.cli, "--template", template] + search) + " --picture {}"
            process_seconds, process_out = timed(
                ["parallel", "--keep-order", "-j", str(jobs), command, ":::"] + pictures)
            if answers_of_folder_run(folder_out) != answers_of_processes(process_out, pictures):
                sys.exit("the folder run and the processes gave different answers")
            folder_rate = len(pictures) / folder_seconds
            process_rate = len(pictures) / process_seconds
            rows.append((jobs, folder_rate, process_rate))
            print(f"{jobs:>5}  {folder_rate:>8.2f} /s  {process_rate:>13.2f} /s  {folder_rate / process_rate:>6.2f}",
                  flush=True)
        if args.csv:
            with open(args.csv, "w", newline="") as out:
                writer = csv.writer(out)
                writer.writerow(["jobs", "folder_pictures_per_s", "processes_pictures_per_s"])
                writer.writerows(rows)
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
