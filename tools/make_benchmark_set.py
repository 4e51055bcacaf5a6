#!/usr/bin/python3
"""Makes the template-finding benchmark set in data/benchmark/.

Pictures are gray crops and resizes of scikit-image's freely licensed sample
photographs (see data/benchmark/README.md). Each picture gets one template,
cut at a known placement with OpenCV's warpAffine (not gamatch's resampler),
and every template comes in several variants. All truths go to truths.csv.

The placement convention is gamatch's: the template point (c, r) lands on
    centre + scale * R(angle) * ((c, r) - centre) + (x, y),   centre = (W/2, H/2)
with y down, pixel (i, j) at the point (i, j), and a positive angle turning
clockwise on the screen. So the template's centre lands on (x + W/2, y + H/2).

Deterministic: the same packages give the same files. Run with the system
Python, which has OpenCV, NumPy and scikit-image:
    /usr/bin/python3 tools/make_benchmark_set.py [OUTPUT_DIR] [--seed N]
        [--scale-range MIN,MAX] [--angle-range=MIN,MAX]
Another seed gives a held-out set: the same pictures with other placements,
noise and occluders, for checking settings chosen on the standing set;
--occluded-side and --occluder-at give occluders of another size or place.
--scale-range and --angle-range draw the placements from another pose range
(the standing one is 1..2 and -15..15 degrees), e.g. the whole circle.

A range reaching below scale 1 shows the template smaller than it is. A
template enlarged from the picture would hold no detail finer than the
picture's, so then each picture is made at K = ceil(1 / MIN) times the
resolution and shrunk by K (area average), and each template is cut from the
large one and shrunk to its size by averaging: the picture holds a shrunk
copy of a sharper template, as a photograph of the same scene from farther
away would.
"""
import argparse
import csv
import math
import os
import sys

import cv2
import numpy as np
import skimage

SOURCE_DIR = os.path.join(os.path.dirname(skimage.__file__), "data")
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "benchmark")
SEED = 20240610

# name, source file, resize factor, crop (left, top, width, height) after the
# resize, template side. Sizes run from 721 x 175 to 1100 x 700.
PICTURES = [
    ("astronaut", "astronaut.png", 721 / 512, (0, 110, 721, 175), 32),
    ("coins", "coins.png", 2.0, (4, 40, 760, 300), 24),
    ("chelsea", "chelsea.png", 1.8, (6, 40, 800, 450), 32),
    ("camera", "camera.png", 1.25, (0, 80, 640, 480), 48),
    ("coffee", "coffee.png", 1.5, (0, 0, 900, 600), 32),
    ("rocket", "rocket.jpg", 1.6, (0, 150, 1024, 400), 32),
    ("hubble", "hubble_deep_field.jpg", 1.0, (0, 36, 1000, 800), 48),
    ("retina", "retina.jpg", 1.0, (155, 355, 1100, 700), 32),
]

VARIANTS = ["clean", "noise", "bright", "contrast", "blur", "jpeg", "occluded", "occluded_masked"]
NOISE_SIGMA = 8.0
BRIGHTNESS_SHIFT = 25
CONTRAST_GAINS = (0.6, 1.5)  # alternate between pictures
BLUR_SIGMA = 1.0
JPEG_QUALITY = 25
OCCLUDED_SIDE = 0.55  # of the template's side: about 30 % of its area
MIN_TEMPLATE_STDDEV = 15.0  # a template of something, not of a flat area
MARGIN = 3.0
SCALE_RANGE = (1.0, 2.0)
ANGLE_RANGE = (-15.0, 15.0)


def load_picture(source, factor, crop, detail=1):
    """The gray picture, made at `detail` times its resolution (crop included)."""
    image = cv2.imread(os.path.join(SOURCE_DIR, source), cv2.IMREAD_COLOR)
    gray = cv2.cvtColor(image, cv2.COLOR_BGR2GRAY)
    factor *= detail
    if factor != 1.0:
        size = (round(gray.shape[1] * factor), round(gray.shape[0] * factor))
        interpolation = cv2.INTER_AREA if factor < 1.0 else cv2.INTER_CUBIC
        gray = cv2.resize(gray, size, interpolation=interpolation)
    left, top, width, height = (detail * value for value in crop)
    cropped = gray[top:top + height, left:left + width]
    assert cropped.shape == (height, width), (source, cropped.shape)
    return np.ascontiguousarray(cropped)


class Scene:
    """A picture and what templates are cut from: the picture itself, or one
    `detail` times sharper, of which the picture is the area-averaged shrink."""

    def __init__(self, source, factor, crop, detail):
        self.detail = detail
        if detail == 1:
            self.sharp = self.picture = load_picture(source, factor, crop)
            return
        self.sharp = load_picture(source, factor, crop, detail)
        height, width = (side // detail for side in self.sharp.shape)
        self.picture = cv2.resize(self.sharp, (width, height), interpolation=cv2.INTER_AREA)

    def cut(self, side, matrix):
        """The template at the placement `matrix` (template to picture points)."""
        if self.detail == 1:
            return cut_template(self.picture, side, matrix)
        # Picture pixel i averages sharp pixels K*i .. K*i+K-1, centred on K*i + (K-1)/2.
        k = self.detail
        to_sharp = np.array([[k, 0.0, (k - 1) / 2.0], [0.0, k, (k - 1) / 2.0], [0.0, 0.0, 1.0]])
        # Each template pixel averages n x n samples, n the sharp pixels it spans.
        scale = k * math.hypot(matrix[0, 0], matrix[1, 0])
        n = max(1, math.ceil(scale - 1e-9))
        # Sample u of the n-times finer template lies at the template point (u + 0.5) / n - 0.5.
        fine_to_template = np.array([[1.0 / n, 0.0, 0.5 / n - 0.5], [0.0, 1.0 / n, 0.5 / n - 0.5], [0.0, 0.0, 1.0]])
        fine = to_sharp @ np.vstack([matrix, [0.0, 0.0, 1.0]]) @ fine_to_template
        samples = cut_template(self.sharp, side * n, fine[:2])
        return cv2.resize(samples, (side, side), interpolation=cv2.INTER_AREA)


def placement_matrix(width, height, x, y, scale, angle_deg):
    """The 2 x 3 matrix taking template points to picture points."""
    a = math.radians(angle_deg)
    cos_s, sin_s = scale * math.cos(a), scale * math.sin(a)
    cx, cy = width / 2.0, height / 2.0
    return np.array([[cos_s, -sin_s, cx - (cos_s * cx - sin_s * cy) + x],
                     [sin_s, cos_s, cy - (sin_s * cx + cos_s * cy) + y]], dtype=np.float64)


def off_grid(value, low, high, steps=255, clearance=0.2):
    """True when value is not near one of the genome's coarse levels."""
    position = (value - low) * steps / (high - low)
    return abs(position - round(position)) > clearance


def draw_placement(rng, scene, side, scale_range=SCALE_RANGE, angle_range=ANGLE_RANGE):
    """A placement inside the picture whose template is not flat."""
    height, width = scene.picture.shape
    corners = np.array([[0, 0, 1], [side, 0, 1], [side, side, 1], [0, side, 1]], dtype=np.float64).T
    for _ in range(10000):
        # Rounded as truths.csv writes them, so that the file is exact.
        scale = round(rng.uniform(*scale_range), 5)
        angle = round(rng.uniform(*angle_range), 4)
        x = round(rng.uniform(0.0, width - side), 4)
        y = round(rng.uniform(0.0, height - side), 4)
        if not (off_grid(scale, *scale_range) and off_grid(angle, *angle_range)):
            continue
        if min(abs(x - round(x)), abs(y - round(y))) < 0.2:
            continue
        matrix = placement_matrix(side, side, x, y, scale, angle)
        placed = matrix @ corners
        if placed[0].min() < MARGIN or placed[1].min() < MARGIN:
            continue
        if placed[0].max() > width - 1 - MARGIN or placed[1].max() > height - 1 - MARGIN:
            continue
        template = scene.cut(side, matrix)
        if template.std() >= MIN_TEMPLATE_STDDEV:
            return x, y, scale, angle, template
    raise RuntimeError("no placement found")


def cut_template(picture, side, matrix):
    return cv2.warpAffine(picture, matrix, (side, side), flags=cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP,
                          borderMode=cv2.BORDER_REPLICATE)


def occluder(rng, picture, side, shape):
    """A patch of the picture elsewhere, and where it covers the template:
    over a corner, or over the middle of an edge."""
    height, width = picture.shape
    size = round(side * shape.side)
    left = int(rng.integers(0, width - size))
    top = int(rng.integers(0, height - size))
    patch = picture[top:top + size, left:left + size]
    corner_x = int(rng.integers(0, 2)) * (side - size)
    corner_y = int(rng.integers(0, 2)) * (side - size)
    if shape.place == "edge":
        # The same draws as a corner, so that only the place differs.
        middle = (side - size) // 2
        if rng.integers(0, 2):
            corner_x = middle
        else:
            corner_y = middle
    return patch, corner_x, corner_y


def make_variants(rng, picture, template, index, shape):
    clean = template.astype(np.float64)
    side = template.shape[0]
    noise = rng.normal(0.0, NOISE_SIGMA, template.shape)
    gain = CONTRAST_GAINS[index % len(CONTRAST_GAINS)]
    patch, ox, oy = occluder(rng, picture, side, shape)
    size = patch.shape[0]

    def to_bytes(values):
        return np.clip(np.rint(values), 0, 255).astype(np.uint8)

    occluded = template.copy()
    occluded[oy:oy + size, ox:ox + size] = patch
    alpha = np.full_like(template, 255)
    alpha[oy:oy + size, ox:ox + size] = 0
    ok, jpeg = cv2.imencode(".jpg", template, [cv2.IMWRITE_JPEG_QUALITY, JPEG_QUALITY])
    assert ok
    return {
        "clean": template,
        "noise": to_bytes(clean + noise),
        "bright": to_bytes(clean + BRIGHTNESS_SHIFT),
        "contrast": to_bytes(clean.mean() + gain * (clean - clean.mean())),
        "blur": cv2.GaussianBlur(template, (0, 0), BLUR_SIGMA, borderType=cv2.BORDER_REPLICATE),
        "jpeg": cv2.imdecode(jpeg, cv2.IMREAD_GRAYSCALE),
        "occluded": occluded,
        # Gray and alpha: the occluder's pixels are masked out.
        "occluded_masked": cv2.merge([occluded, occluded, occluded, alpha]),
    }


def write_png(path, image):
    if not cv2.imwrite(path, image, [cv2.IMWRITE_PNG_COMPRESSION, 9]):
        raise RuntimeError("cannot write " + path)


def write_cases(path, rows):
    """One CSV row a case, the keys of the first as the header."""
    with open(path, "w", newline="") as out:
        writer = csv.DictWriter(out, fieldnames=list(rows[0].keys()), lineterminator="\n")
        writer.writeheader()
        writer.writerows(rows)


def pose_range(text):
    """MIN,MAX as two numbers, MIN below MAX."""
    try:
        low, high = (float(value) for value in text.split(","))
    except ValueError:
        raise argparse.ArgumentTypeError(f"give MIN,MAX, not {text!r}")
    if not low < high:
        raise argparse.ArgumentTypeError(f"MIN must be below MAX in {text!r}")
    return low, high


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", nargs="?", default=DEFAULT_OUTPUT)
    parser.add_argument("--seed", type=int, default=SEED, help="placements, noise and occluders")
    parser.add_argument("--occluded-side", dest="side", type=float, default=OCCLUDED_SIDE,
                        help=f"the occluder's side as a share of the template's (default {OCCLUDED_SIDE})")
    parser.add_argument("--occluder-at", dest="place", choices=["corner", "edge"], default="corner",
                        help="where the occluder covers the template (default corner)")
    parser.add_argument("--scale-range", type=pose_range, default=SCALE_RANGE, metavar="MIN,MAX",
                        help="the scales the placements are drawn from (default 1,2)")
    parser.add_argument("--angle-range", type=pose_range, default=ANGLE_RANGE, metavar="MIN,MAX",
                        help="the angles in degrees, within -180..180; write --angle-range=-180,180 "
                             "(default -15,15)")
    arguments = parser.parse_args()
    if not 0.0 < arguments.side < 1.0:
        parser.error("--occluded-side: give a share between 0 and 1")
    if arguments.scale_range[0] <= 0.0:
        parser.error("--scale-range: scales are above 0")
    if arguments.angle_range[0] < -180.0 or arguments.angle_range[1] > 180.0:
        parser.error("--angle-range: angles lie within -180..180")
    detail = max(1, math.ceil(1.0 / arguments.scale_range[0] - 1e-9))
    output = arguments.output
    os.makedirs(os.path.join(output, "pictures"), exist_ok=True)
    os.makedirs(os.path.join(output, "templates"), exist_ok=True)
    rng = np.random.default_rng(arguments.seed)
    rows = []
    for index, (name, source, factor, crop, side) in enumerate(PICTURES):
        scene = Scene(source, factor, crop, detail)
        picture = scene.picture
        picture_file = f"pictures/{name}.png"
        write_png(os.path.join(output, picture_file), picture)
        x, y, scale, angle, template = draw_placement(rng, scene, side, arguments.scale_range,
                                                      arguments.angle_range)
        for variant, image in make_variants(rng, picture, template, index, arguments).items():
            template_file = f"templates/{name}_{variant}.png"
            write_png(os.path.join(output, template_file), image)
            rows.append({
                "case": f"{name}_{variant}",
                "picture": picture_file,
                "picture_width": picture.shape[1],
                "picture_height": picture.shape[0],
                "template": template_file,
                "template_width": side,
                "template_height": side,
                "variant": variant,
                "x": f"{x:.4f}",
                "y": f"{y:.4f}",
                "scale": f"{scale:.5f}",
                "angle": f"{angle:.4f}",
                "centre_x": f"{x + side / 2:.4f}",
                "centre_y": f"{y + side / 2:.4f}",
            })
    write_cases(os.path.join(output, "truths.csv"), rows)
    print(f"{len(rows)} cases in {output}")


if __name__ == "__main__":
    main()
