#!/usr/bin/python3
"""Makes a camera-size benchmark set: collages of photographs 3000 x 2000 to
6000 x 4000 pixels with textured, printed-text and logo templates at known
placements, absent templates, and pictures with several copies.

    /usr/bin/python3 tools/make_camera_set.py OUTPUT [--seed N]

The pictures are collages of scikit-image's sample photographs (none of
them shipped with gamatch), each tile a photograph enlarged to fill it,
with light sensor noise over the whole. A template never straddles a seam:
every copy lies inside one tile. Half the pictures hold their templates
within the standard pose range (scale 1..2, -15..15 degrees) and are
searched there; the other half anywhere in scale 0.5..3 and at any angle,
and are searched over that whole range.

Each picture gives five cases: a textured square of another photograph,
a printed label (Pillow with the Liberation fonts), a logo or silhouette
with an alpha channel (scikit-image's logo, or one drawn here), one
template pasted 2 to 4 times, and a template not in the picture. Every
template is the area-average shrink of a sharper source, and each copy is
drawn from that source shrunk for its own scale, as a nearer or farther
object shows more or less detail; each copy gets its own brightness and
contrast.

Writes OUTPUT/pictures, OUTPUT/templates and OUTPUT/cases.csv with the
columns of make_presence_set.py (case, kind, picture, template,
template_width, template_height, truths as "x y scale angle" joined by ';')
and the pose range a case is searched over (scale_range, angle_range) and
the template's kind. Placements follow gamatch's convention (see
make_benchmark_set.py). Deterministic for a seed: the standing seed is the
training set, another seed (HELD_OUT_SEED) the held-out set, which no
setting is tuned on. Sets are large (about 250 MB): make them in a cache
folder, not in the repository.
"""
import argparse
import math
import os

import cv2
import numpy as np
from PIL import Image, ImageDraw, ImageFont

from make_benchmark_set import placement_matrix, write_cases, write_png, SOURCE_DIR
from make_presence_set import gray_source, texture

SEED = 44
HELD_OUT_SEED = 4401

# (width, height, pose range) of each picture, in order.
STANDARD = ((1.0, 2.0), (-15.0, 15.0))
WHOLE = ((0.5, 3.0), (-180.0, 180.0))
PICTURES = [(3000, 2000, STANDARD), (3000, 2000, WHOLE), (4000, 3000, STANDARD), (4000, 3000, WHOLE),
            (6000, 4000, STANDARD), (6000, 4000, WHOLE), (3000, 2000, STANDARD), (3600, 2400, WHOLE)]
TILE = 1000  # about this many pixels a side; tiles are photographs enlarged at most 3 times
BACKGROUNDS = ["astronaut.png", "coffee.png", "chelsea.png", "rocket.jpg", "motorcycle_left.png",
               "hubble_deep_field.jpg", "retina.jpg", "camera.png", "coins.png", "ihc.png", "brick.png",
               "grass.png", "gravel.png", "clock_motion.png", "cell.png", "moon.png", "page.png", "color.png"]
TEXTURE_SOURCES = BACKGROUNDS + ["phantom.png", "text.png"]
NOISE_SIGMA = 3.0
SIDES = (32, 48, 64, 96, 128)
TEXTURE_SPAN = 2  # source pixels a template pixel averages, a side
LABEL_SPAN = 4
MIN_STDDEV = 20.0
MIN_TEXTURE = 0.05
WORDS = ["EXIT", "Pharmacy", "OPEN", "No 42", "Bakery", "STOP", "Hotel", "Cafe", "Platform 9", "SALE",
         "Route 66", "Museum", "Parking", "Garage", "Library", "Station"]
FONTS = ["LiberationSans-Bold.ttf", "LiberationSerif-Bold.ttf", "LiberationMono-Bold.ttf",
         "LiberationSans-Regular.ttf", "LiberationSerif-Italic.ttf"]
FONT_DIR = "/usr/share/fonts/truetype/liberation2"
MARGIN = 8  # pixels between a copy and a seam, an edge or another copy


class Source:
    """A sharp template source: gray levels, alpha (or None) and how many of
    its pixels one template pixel averages, a side."""

    def __init__(self, gray, alpha, span, kind):
        self.gray, self.alpha, self.span, self.kind = gray, alpha, span, kind

    def template(self):
        """The template: the source shrunk by its span, gray with alpha when it has one."""
        height, width = (side // self.span for side in self.gray.shape)
        gray = cv2.resize(self.gray, (width, height), interpolation=cv2.INTER_AREA)
        if self.alpha is None:
            return gray
        alpha = cv2.resize(self.alpha, (width, height), interpolation=cv2.INTER_AREA)
        return cv2.merge([gray, gray, gray, alpha])


def collage(rng, width, height):
    """Tiles of enlarged photographs filling the picture, and the tiles' boxes."""
    columns, rows = max(1, round(width / TILE)), max(1, round(height / TILE))
    picture = np.zeros((height, width), np.uint8)
    tiles, names = [], []
    edges_x = np.linspace(0, width, columns + 1).astype(int)
    edges_y = np.linspace(0, height, rows + 1).astype(int)
    for row in range(rows):
        for column in range(columns):
            left, right, top, bottom = edges_x[column], edges_x[column + 1], edges_y[row], edges_y[row + 1]
            name = BACKGROUNDS[int(rng.integers(0, len(BACKGROUNDS)))]
            photo = gray_source(name)
            if rng.integers(0, 2):
                photo = photo[:, ::-1]
            factor = max((right - left) / photo.shape[1], (bottom - top) / photo.shape[0])
            size = (math.ceil(photo.shape[1] * factor), math.ceil(photo.shape[0] * factor))
            enlarged = cv2.resize(np.ascontiguousarray(photo), size, interpolation=cv2.INTER_CUBIC)
            picture[top:bottom, left:right] = enlarged[:bottom - top, :right - left]
            tiles.append((left, top, right, bottom))
            names.append(name)
    return picture, tiles, set(names)


def texture_source(rng, excluded):
    """A textured square of a photograph not in the picture."""
    while True:
        name = TEXTURE_SOURCES[int(rng.integers(0, len(TEXTURE_SOURCES)))]
        if name in excluded:
            continue
        side = int(SIDES[int(rng.integers(0, len(SIDES)))])
        photo = gray_source(name)
        span = TEXTURE_SPAN * side
        if photo.shape[0] <= span or photo.shape[1] <= span:
            continue
        for _ in range(40):
            left = int(rng.integers(0, photo.shape[1] - span))
            top = int(rng.integers(0, photo.shape[0] - span))
            square = photo[top:top + span, left:left + span]
            shrunk = cv2.resize(square, (side, side), interpolation=cv2.INTER_AREA)
            if shrunk.std() >= MIN_STDDEV and texture(shrunk) > MIN_TEXTURE:
                return Source(np.ascontiguousarray(square), None, TEXTURE_SPAN, "texture")


def label_source(rng):
    """A printed label: dark words on light paper, opaque, 64 to 128 wide."""
    word = WORDS[int(rng.integers(0, len(WORDS)))]
    font = ImageFont.truetype(os.path.join(FONT_DIR, FONTS[int(rng.integers(0, len(FONTS)))]), 30 * LABEL_SPAN)
    left, top, right, bottom = font.getbbox(word)
    pad = 6 * LABEL_SPAN
    width, height = right - left + 2 * pad, bottom - top + 2 * pad
    paper, ink = int(rng.integers(190, 250)), int(rng.integers(10, 80))
    image = Image.new("L", (width, height), paper)
    draw = ImageDraw.Draw(image)
    draw.text((pad - left, pad - top), word, fill=ink, font=font)
    draw.rectangle([LABEL_SPAN, LABEL_SPAN, width - 1 - LABEL_SPAN, height - 1 - LABEL_SPAN],
                   outline=ink, width=LABEL_SPAN)
    target = int(rng.integers(64, 129))
    factor = target / width
    # Both sides a multiple of the span, so that the template is an exact shrink.
    size = (target * LABEL_SPAN, max(32, round(height * factor)) * LABEL_SPAN)
    gray = cv2.resize(np.asarray(image), size, interpolation=cv2.INTER_AREA)
    return Source(gray, None, LABEL_SPAN, "text")


def logo_source(rng):
    """A logo with alpha: scikit-image's (made gray), or a drawn badge: a
    shaded disc with a letter cut out, or a star with a ring."""
    side = int(rng.choice([32, 48, 64, 96, 128])) * LABEL_SPAN
    choice = int(rng.integers(0, 3))
    if choice == 0:
        image = cv2.imread(os.path.join(SOURCE_DIR, "logo.png"), cv2.IMREAD_UNCHANGED)
        gray = cv2.cvtColor(image[:, :, :3], cv2.COLOR_BGR2GRAY)
        gray = cv2.resize(gray, (side, side), interpolation=cv2.INTER_AREA)
        alpha = cv2.resize(image[:, :, 3], (side, side), interpolation=cv2.INTER_AREA)
        return Source(gray, alpha, LABEL_SPAN, "logo")
    mask = Image.new("L", (side, side), 0)
    shade = Image.new("L", (side, side), 0)
    draw_mask, draw_shade = ImageDraw.Draw(mask), ImageDraw.Draw(shade)
    fill, detail = int(rng.integers(40, 120)), int(rng.integers(170, 240))
    if choice == 1:
        draw_mask.ellipse([0, 0, side - 1, side - 1], fill=255)
        for ring in range(0, side // 2, side // 8):
            draw_shade.ellipse([ring, ring, side - 1 - ring, side - 1 - ring], fill=fill + ring * 60 // side)
        font = ImageFont.truetype(os.path.join(FONT_DIR, FONTS[0]), side * 3 // 5)
        letter = "ABGKMRQW"[int(rng.integers(0, 8))]
        box = font.getbbox(letter)
        origin = ((side - box[2] - box[0]) / 2, (side - box[3] - box[1]) / 2)
        draw_shade.text(origin, letter, fill=detail, font=font)
    else:
        points = []
        for k in range(10):
            radius = side / 2 - 1 if k % 2 == 0 else side / 5
            a = math.pi * k / 5 - math.pi / 2
            points.append((side / 2 + radius * math.cos(a), side / 2 + radius * math.sin(a)))
        draw_mask.polygon(points, fill=255)
        draw_shade.polygon(points, fill=fill)
        r = side / 7
        draw_shade.ellipse([side / 2 - r, side / 2 - r, side / 2 + r, side / 2 + r], fill=detail)
        draw_shade.line([points[0], points[4], points[8], points[2], points[6], points[0]], fill=detail,
                        width=max(2, side // 40))
    return Source(np.asarray(shade), np.asarray(mask), LABEL_SPAN, "logo")


def footprint(width, height, x, y, scale, angle):
    corners = np.array([[0, 0, 1], [width, 0, 1], [width, height, 1], [0, height, 1]], dtype=np.float64).T
    placed = placement_matrix(width, height, x, y, scale, angle) @ corners
    return placed[0].min(), placed[1].min(), placed[0].max(), placed[1].max()


def draw_pose(rng, tiles, boxes, width, height, pose_range):
    """A placement inside one tile, clear of the boxes taken."""
    (low_scale, high_scale), (low_angle, high_angle) = pose_range
    for _ in range(20000):
        scale = round(rng.uniform(low_scale, high_scale), 5)
        angle = round(rng.uniform(low_angle, high_angle), 4)
        left, top, right, bottom = tiles[int(rng.integers(0, len(tiles)))]
        x = round(rng.uniform(left, right - width), 4)
        y = round(rng.uniform(top, bottom - height), 4)
        box = footprint(width, height, x, y, scale, angle)
        if box[0] < left + MARGIN or box[1] < top + MARGIN or box[2] > right - MARGIN or box[3] > bottom - MARGIN:
            continue
        if any(box[0] < b[2] + MARGIN and b[0] < box[2] + MARGIN and box[1] < b[3] + MARGIN
               and b[1] < box[3] + MARGIN for b in boxes):
            continue
        boxes.append(box)
        return x, y, scale, angle, box
    raise RuntimeError("no room for a copy")


def paste(rng, picture, source, pose, box):
    """Draws one copy of the source at the pose into the picture, within its box.
    Picture point p shows template point q = M^-1 p, source point span * q + (span - 1) / 2."""
    x, y, scale, angle = pose
    height, width = (side // source.span for side in source.gray.shape)
    left, top = int(math.floor(box[0])) - 2, int(math.floor(box[1])) - 2
    right, bottom = int(math.ceil(box[2])) + 3, int(math.ceil(box[3])) + 3
    to_template = cv2.invertAffineTransform(placement_matrix(width, height, x - left, y - top, scale, angle))
    span = source.span
    to_source = span * to_template + np.array([[0, 0, (span - 1) / 2], [0, 0, (span - 1) / 2]])
    sigma = max(0.5, 0.5 * span / scale)
    size = (right - left, bottom - top)

    def warped(values, border):
        blurred = cv2.GaussianBlur(values.astype(np.float64), (0, 0), sigma)
        return cv2.warpAffine(blurred, to_source, size, flags=cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP,
                              borderMode=cv2.BORDER_CONSTANT if border is not None else cv2.BORDER_REPLICATE,
                              borderValue=border or 0)

    copy = warped(source.gray, None)
    coverage = rectangle_coverage(to_template, width, height, size)
    if source.alpha is not None:
        coverage = coverage * warped(source.alpha, 0.0) / 255.0
    gain, offset = rng.uniform(0.7, 1.3), rng.uniform(-30.0, 30.0)
    changed = np.clip(copy.mean() + gain * (copy - copy.mean()) + offset, 0, 255)
    region = picture[top:bottom, left:right].astype(np.float64)
    picture[top:bottom, left:right] = np.clip(np.rint(coverage * changed + (1 - coverage) * region), 0, 255)


def rectangle_coverage(to_template, width, height, size):
    """How much of each pixel the template's rectangle covers: to half a
    template pixel beyond its outer pixels' centres, fading over one picture pixel."""
    columns, rows = np.meshgrid(np.arange(size[0], dtype=np.float64), np.arange(size[1], dtype=np.float64))
    q_x = to_template[0, 0] * columns + to_template[0, 1] * rows + to_template[0, 2]
    q_y = to_template[1, 0] * columns + to_template[1, 1] * rows + to_template[1, 2]
    pixel = math.hypot(to_template[0, 0], to_template[0, 1])

    def inside(q, side):
        return np.clip((np.minimum(q + 0.5, side - 0.5 - q)) / pixel + 0.5, 0.0, 1.0)

    return inside(q_x, width) * inside(q_y, height)


def make_picture(rng, output, index, width, height, pose_range, rows):
    picture, tiles, used = collage(rng, width, height)
    name = f"photo{index}_{width}x{height}"
    boxes = []
    low_scale, high_scale = pose_range[0]
    searched = {"scale_range": f"{pose_range[0][0]:g},{pose_range[0][1]:g}",
                "angle_range": f"{pose_range[1][0]:g},{pose_range[1][1]:g}"}

    def place(source, count):
        template = source.template()
        h, w = template.shape[:2]
        truths = []
        for _ in range(count):
            x, y, scale, angle, box = draw_pose(rng, tiles, boxes, w, h, pose_range)
            paste(rng, picture, source, (x, y, scale, angle), box)
            truths.append(f"{x:.4f} {y:.4f} {scale:.5f} {angle:.4f}")
        return template, ";".join(truths)

    cases = [("texture", texture_source(rng, used), 1), ("text", label_source(rng), 1),
             ("logo", logo_source(rng), 1)]
    copies = 2 + index % 3
    maker = [lambda: texture_source(rng, used), lambda: logo_source(rng), lambda: label_source(rng)][index % 3]
    cases.append((f"copies{copies}", maker(), copies))
    absent = [lambda: label_source(rng), lambda: texture_source(rng, used), lambda: logo_source(rng)][index % 3]()
    for case, source, count in cases:
        template, truths = place(source, count)
        kind = "present" if count == 1 else "copies"
        rows.append(case_row(output, f"{name}_{case}", kind, name, template, truths, source.kind, searched))
    rows.append(case_row(output, f"{name}_absent_{absent.kind}", "absent", name, absent.template(), "",
                         absent.kind, searched))
    noisy = picture.astype(np.float64) + rng.normal(0.0, NOISE_SIGMA, picture.shape)
    write_png(os.path.join(output, "pictures", name + ".png"), np.clip(np.rint(noisy), 0, 255).astype(np.uint8))


def case_row(output, case, kind, picture_name, template, truths, template_kind, searched):
    template_file = f"templates/{case}.png"
    write_png(os.path.join(output, template_file), template)
    return {"case": case, "kind": kind, "picture": f"pictures/{picture_name}.png", "template": template_file,
            "template_width": template.shape[1], "template_height": template.shape[0], "truths": truths,
            "template_kind": template_kind, **searched}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--seed", type=int, default=SEED,
                        help=f"collages, templates and placements (training {SEED}, held-out {HELD_OUT_SEED})")
    arguments = parser.parse_args()
    os.makedirs(os.path.join(arguments.output, "pictures"), exist_ok=True)
    os.makedirs(os.path.join(arguments.output, "templates"), exist_ok=True)
    rng = np.random.default_rng(arguments.seed)
    rows = []
    for index, (width, height, pose_range) in enumerate(PICTURES):
        make_picture(rng, arguments.output, index, width, height, pose_range, rows)
    write_cases(os.path.join(arguments.output, "cases.csv"), rows)
    print(f"{len(rows)} cases in {arguments.output}")


if __name__ == "__main__":
    main()
