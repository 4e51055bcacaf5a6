#!/usr/bin/python3
"""Makes a presence benchmark set: absent templates and pictures with copies.

Two kinds of case, both from scikit-image photographs that gamatch does not
ship (see data/benchmark/README.md for the convention of placements):

- absent: in every picture (these new ones and the eight of data/benchmark),
  two templates cut from other photographs, one smooth and one textured,
  24 to 48 pixels; the template is not in the picture.
- copies: a textured square of another photograph, 1 to 4 times in a
  picture, each copy at its own scale (1 to 2), angle (-15 to 15 degrees),
  brightness and contrast, footprints apart; then light noise over all. The
  template is the square shrunk by 2, each copy the square shrunk by 2 /
  scale, so a larger copy holds more detail, as a nearer object does.

Writes OUTPUT/pictures, OUTPUT/templates and OUTPUT/cases.csv, one row per
case: case, kind, picture, template, template_width, template_height, and
for copies `truths`: "x y scale angle" of each copy joined by ';'.
Deterministic for a seed; another seed gives a held-out set:
    /usr/bin/python3 tools/make_presence_set.py OUTPUT [--seed N]
"""
import argparse
import math
import os

import cv2
import numpy as np

from make_benchmark_set import PICTURES as STANDING, load_picture, placement_matrix, write_cases, write_png, SOURCE_DIR

STANDING_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "benchmark")
SEED = 31

# name, source file, resize factor, crop (left, top, width, height) after the resize.
BACKGROUNDS = [
    ("motorcycle", "motorcycle_left.png", 0.8, (0, 0, 592, 400)),
    ("ihc", "ihc.png", 1.0, (0, 56, 512, 400)),
    ("gravel", "gravel.png", 1.0, (0, 112, 512, 400)),
    ("brick", "brick.png", 1.0, (0, 112, 512, 400)),
    ("grass", "grass.png", 1.0, (0, 112, 512, 400)),
    ("cell", "cell.png", 0.8, (0, 64, 440, 400)),
    ("clock", "clock_motion.png", 1.25, (0, 0, 500, 375)),
    ("page", "page.png", 1.5, (0, 0, 576, 286)),
]

# Photographs templates are cut from (never a picture's own): source file,
# how to read it. Silhouettes are drawn black on white.
TEMPLATE_SOURCES = ["horse.png", "moon.png", "phantom.png", "color.png", "logo.png", "text.png",
                    "clock_motion.png", "coffee.png", "chelsea.png", "astronaut.png", "camera.png",
                    "grass.png", "gravel.png", "brick.png", "motorcycle_left.png", "ihc.png", "cell.png",
                    "page.png", "rocket.jpg", "coins.png", "retina.jpg", "hubble_deep_field.jpg"]
SIDES = (24, 32, 40, 48)
MIN_STDDEV = 10.0  # not flat: a flat template says nothing
COPY_MIN_STDDEV = 20.0
COPY_MIN_TEXTURE = 0.05  # detail that fixes scale and angle, not a smooth ramp
TEMPLATE_SPAN = 2.0  # the template shows this many source pixels a side per pixel
NOISE_SIGMA = 3.0


def gray_source(name):
    image = cv2.imread(os.path.join(SOURCE_DIR, name), cv2.IMREAD_UNCHANGED)
    if image.ndim == 3 and image.shape[2] == 4:
        alpha = image[:, :, 3:4].astype(np.float64) / 255.0
        colour = image[:, :, :3].astype(np.float64) * alpha + 255.0 * (1.0 - alpha)
        image = np.clip(np.rint(colour), 0, 255).astype(np.uint8)
    if image.ndim == 3:
        image = cv2.cvtColor(image, cv2.COLOR_BGR2GRAY)
    return image


def texture(patch):
    """Mean squared neighbour difference over the variance: high for texture, low for smooth."""
    values = patch.astype(np.float64)
    differences = np.mean(np.diff(values, axis=0) ** 2) + np.mean(np.diff(values, axis=1) ** 2)
    return differences / max(values.var(), 1e-9)


def cut_patch(rng, source, side, smooth, min_stddev):
    """The smoothest or most textured of a few random patches that are not flat."""
    height, width = source.shape
    best = None
    for _ in range(40):
        left = int(rng.integers(0, width - side))
        top = int(rng.integers(0, height - side))
        patch = source[top:top + side, left:left + side]
        if patch.std() < min_stddev:
            continue
        score = texture(patch)
        if best is None or (score < best[0] if smooth else score > best[0]):
            best = (score, patch.copy())
    return None if best is None else best[1]


def template_from_elsewhere(rng, own_source, smooth, min_stddev):
    while True:
        name = TEMPLATE_SOURCES[int(rng.integers(0, len(TEMPLATE_SOURCES)))]
        if name == own_source:
            continue
        side = int(SIDES[int(rng.integers(0, len(SIDES)))])
        patch = cut_patch(rng, gray_source(name), side, smooth, min_stddev)
        if patch is not None:
            return patch


def footprint_box(side, x, y, scale, angle):
    corners = np.array([[0, 0, 1], [side, 0, 1], [side, side, 1], [0, side, 1]], dtype=np.float64).T
    placed = placement_matrix(side, side, x, y, scale, angle) @ corners
    return placed[0].min(), placed[1].min(), placed[0].max(), placed[1].max()


def paste_copies(rng, picture, source, corner, side, count):
    """Pastes `count` copies of the source photograph's square at `corner`,
    TEMPLATE_SPAN * side pixels wide, at poses whose footprints keep apart;
    returns the template (that square shrunk to side x side) and the copies'
    placements. Each copy is drawn from the source itself, shrunk by
    TEMPLATE_SPAN / scale: a larger copy shows more detail, as a nearer
    object does, not the template blown up."""
    height, width = picture.shape
    template = shrunk_square(source, corner, side, TEMPLATE_SPAN)
    placements, boxes = [], []
    for _ in range(20000):
        if len(placements) == count:
            break
        scale = round(rng.uniform(1.0, 2.0), 5)
        angle = round(rng.uniform(-15.0, 15.0), 4)
        x = round(rng.uniform(0.0, width - side), 4)
        y = round(rng.uniform(0.0, height - side), 4)
        box = footprint_box(side, x, y, scale, angle)
        if box[0] < 3 or box[1] < 3 or box[2] > width - 4 or box[3] > height - 4:
            continue
        if any(box[0] < b[2] + 4 and b[0] < box[2] + 4 and box[1] < b[3] + 4 and b[1] < box[3] + 4 for b in boxes):
            continue
        gain = rng.uniform(0.7, 1.3)
        offset = rng.uniform(-30.0, 30.0)
        # Picture point p shows template point q = M^-1 p, which is source point corner + span * q.
        span = TEMPLATE_SPAN
        to_template = cv2.invertAffineTransform(placement_matrix(side, side, x, y, scale, angle))
        # A template pixel's centre is the centre of the span x span source pixels it averages.
        to_source = span * to_template + np.array([[0, 0, corner[0] + (span - 1) / 2],
                                                   [0, 0, corner[1] + (span - 1) / 2]])
        blurred = cv2.GaussianBlur(source.astype(np.float64), (0, 0), max(0.5, 0.5 * span / scale))
        copy = cv2.warpAffine(blurred, to_source, (width, height), flags=cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP,
                              borderMode=cv2.BORDER_REPLICATE)
        mask = copy_coverage(to_template, side, width, height)
        changed = np.clip(copy.mean() + gain * (copy - copy.mean()) + offset, 0, 255)
        picture[:] = np.clip(np.rint(mask * changed + (1 - mask) * picture), 0, 255).astype(np.uint8)
        placements.append((x, y, scale, angle))
        boxes.append(box)
    if len(placements) != count:
        raise RuntimeError("no room for the copies")
    return template, placements


def copy_coverage(to_template, side, width, height):
    """How much of each picture pixel the copy covers: the whole template,
    its outer pixels included, reaches half a template pixel beyond their
    centres, to -0.5 and side - 0.5; the edge fades over one picture pixel.
    (Warping a side x side block of ones would end the copy at the outer
    pixels' centres, and the copy would look smaller than the template.)"""
    columns, rows = np.meshgrid(np.arange(width, dtype=np.float64), np.arange(height, dtype=np.float64))
    q_x = to_template[0, 0] * columns + to_template[0, 1] * rows + to_template[0, 2]
    q_y = to_template[1, 0] * columns + to_template[1, 1] * rows + to_template[1, 2]
    pixel = math.hypot(to_template[0, 0], to_template[0, 1])  # a picture pixel in template pixels

    def inside(q):
        return np.clip((np.minimum(q + 0.5, side - 0.5 - q)) / pixel + 0.5, 0.0, 1.0)

    return inside(q_x) * inside(q_y)


def shrunk_square(source, corner, side, span):
    """The source's square of span * side pixels at `corner`, shrunk to side x side by area."""
    left, top = corner
    square = source[top:top + int(span * side), left:left + int(span * side)]
    return cv2.resize(square, (side, side), interpolation=cv2.INTER_AREA)


def copy_source(rng, own_source):
    """A textured square of another photograph: its source, corner and the template's side."""
    while True:
        name = TEMPLATE_SOURCES[int(rng.integers(0, len(TEMPLATE_SOURCES)))]
        if name == own_source:
            continue
        side = int(SIDES[int(rng.integers(0, len(SIDES)))])
        source = gray_source(name)
        height, width = source.shape
        span = int(TEMPLATE_SPAN * side)
        for _ in range(40):
            corner = (int(rng.integers(0, width - span)), int(rng.integers(0, height - span)))
            template = shrunk_square(source, corner, side, TEMPLATE_SPAN)
            if template.std() >= COPY_MIN_STDDEV and texture(template) > COPY_MIN_TEXTURE:
                return source, corner, side


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--seed", type=int, default=SEED)
    arguments = parser.parse_args()
    output = arguments.output
    os.makedirs(os.path.join(output, "pictures"), exist_ok=True)
    os.makedirs(os.path.join(output, "templates"), exist_ok=True)
    rng = np.random.default_rng(arguments.seed)
    rows = []

    def add(case, kind, picture_file, template, truths=""):
        template_file = f"templates/{case}.png"
        write_png(os.path.join(output, template_file), template)
        rows.append({"case": case, "kind": kind, "picture": picture_file, "template": template_file,
                     "template_width": template.shape[1], "template_height": template.shape[0],
                     "truths": truths})

    pictures = []
    for index, (name, source, factor, crop) in enumerate(BACKGROUNDS):
        picture = load_picture(source, factor, crop)
        copies = 1 + index % 4
        photo, corner, side = copy_source(rng, source)
        template, placements = paste_copies(rng, picture, photo, corner, side, copies)
        noisy = picture.astype(np.float64) + rng.normal(0.0, NOISE_SIGMA, picture.shape)
        picture = np.clip(np.rint(noisy), 0, 255).astype(np.uint8)
        picture_file = f"pictures/{name}.png"
        write_png(os.path.join(output, picture_file), picture)
        truths = ";".join(f"{x:.4f} {y:.4f} {s:.5f} {a:.4f}" for x, y, s, a in placements)
        add(f"{name}_copies{copies}", "copies", picture_file, template, truths)
        pictures.append((name, source, picture_file))
    for name, source, factor, crop, side in STANDING:
        pictures.append((name, source, os.path.abspath(os.path.join(STANDING_DIR, "pictures", name + ".png"))))
    for name, source, picture_file in pictures:
        for smooth in (True, False):
            template = template_from_elsewhere(rng, source, smooth=smooth, min_stddev=MIN_STDDEV)
            add(f"{name}_absent_{'smooth' if smooth else 'textured'}", "absent", picture_file, template)
    write_cases(os.path.join(output, "cases.csv"), rows)
    print(f"{len(rows)} cases in {output}")


if __name__ == "__main__":
    main()
