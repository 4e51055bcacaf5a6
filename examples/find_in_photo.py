#!/usr/bin/env python3
"""Finds a template in a photograph with the Python module and prints what it found.

    PYTHONPATH=build/python python3 examples/find_in_photo.py [PHOTO TEMPLATE [INSTANCES]]

Without files it searches the benchmark set's coffee photograph for a
brightened copy of a piece of it.
"""
import sys
from pathlib import Path

import numpy as np
from PIL import Image

import gamatch

BENCHMARK = Path(__file__).resolve().parent.parent / "data" / "benchmark"


def read(path):
    """The image as an array the module takes: gray, RGB or RGBA, 8 or 16 bits."""
    image = Image.open(path)
    if image.mode not in ("L", "I;16", "RGB", "RGBA"):
        # Palettes, gray with alpha, CMYK, bilevel: as 8-bit colour, alpha kept.
        keeps_alpha = "A" in image.mode or "transparency" in image.info
        image = image.convert("RGBA" if keeps_alpha else "RGB")
    return np.asarray(image)


def main(arguments, seed=None):
    photo = arguments[0] if arguments else BENCHMARK / "pictures" / "coffee.png"
    template = arguments[1] if len(arguments) > 1 else BENCHMARK / "templates" / "coffee_bright.png"
    options = {"robust": True}
    if seed is not None:
        options["seed"] = seed
    if len(arguments) > 2:
        options["instances"] = int(arguments[2])
    result = gamatch.search(read(photo), read(template), **options)
    print(f"seed {result.seed} (repeat with seed={result.seed}), {result.evaluations} evaluations")
    for found in result.instances:
        verdict = "present" if found.present else "absent"
        print(f"{found.rank}: {verdict}, confidence {found.confidence:.3f}; centre at {found.centre_x:.1f}, "
              f"{found.centre_y:.1f}; scale {found.scale:.3f}; angle {found.angle:.1f} degrees")


if __name__ == "__main__":
    main(sys.argv[1:])
