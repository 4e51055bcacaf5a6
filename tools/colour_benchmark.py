#!/usr/bin/python3
"""Measures the robust search in colour (--colour) against gray, side by side.

Makes three sets in a temporary folder (or --work), from scikit-image's
colour sample photographs, and runs gamatch-cli --robust on every case with
and without --colour, seeds 1..--seeds:

  logo        scikit-image's logo (green and orange of nearly one gray, on
              white) shrunk to 64 pixels, pasted with its alpha at a known
              placement on a photograph, clean, with noise of sigma 8 and
              24; and the same photographs without it (absent).
  isoluminant a logo drawn in two colours of the same gray (shapes and a
              letter), pasted likewise, clean and with noise of sigma 8:
              gray sees a flat square; absent on the photograph without it.
  photo       a template cut from the photograph itself, as the standing set
              does in gray: clean, noise, brightness and blur; absent, each
              clean template on the next photograph.
  red         the photograph's gray in the red channel alone, green and
              blue flat, noise of sigma 8 in every channel of the picture:
              two channels hold nothing but noise.

For each set and mode: truths found (centre within 2 pixels, scale within 3
per cent, angle within 1.5 degrees), judged present, absent cases judged
present (fewer is better), and the CPU seconds of the runs (the process's
user + system time). Run with the system Python (OpenCV, scikit-image):

    /usr/bin/python3 tools/colour_benchmark.py [--cli PATH] [--seeds N] [--jobs N] [--draw N]
"""
import argparse
import concurrent.futures
import json
import math
import os
import subprocess
import tempfile

import cv2
import numpy as np
import skimage.data

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DEFAULT_CLI = os.path.join(ROOT, "build", "app", "gamatch-cli", "gamatch-cli")
PHOTOS = ["astronaut", "coffee", "chelsea", "rocket", "immunohistochemistry"]
PICTURE_SIZE = (640, 400)
LOGO_SIDE = 64
PHOTO_SIDE = 40
CENTRE_PX, SCALE_SHARE, ANGLE_DEG = 2.0, 0.03, 1.5
SEED = 45


def photograph(name):
    """The photograph as BGR, resized to cover PICTURE_SIZE and cropped."""
    rgb = getattr(skimage.data, name)()
    width, height = PICTURE_SIZE
    factor = max(width / rgb.shape[1], height / rgb.shape[0])
    resized = cv2.resize(rgb, (math.ceil(rgb.shape[1] * factor), math.ceil(rgb.shape[0] * factor)),
                         interpolation=cv2.INTER_AREA)
    return np.ascontiguousarray(resized[:height, :width, ::-1])


def placement_matrix(side, x, y, scale, angle_deg):
    """Template points to picture points, gamatch's convention."""
    a = math.radians(angle_deg)
    c, s = scale * math.cos(a), scale * math.sin(a)
    h = side / 2.0
    return np.array([[c, -s, h - (c * h - s * h) + x], [s, c, h - (s * h + c * h) + y]])


def draw_placement(rng, side):
    scale = rng.uniform(1.0, 1.8)
    angle = rng.uniform(-15.0, 15.0)
    reach = side * scale * 1.5
    x = rng.uniform(reach / 2, PICTURE_SIZE[0] - reach)
    y = rng.uniform(reach / 2, PICTURE_SIZE[1] - reach)
    return x, y, scale, angle


def paste(picture, logo_bgra, side, placement):
    """`logo_bgra` (square, any size) shown as a `side` template placed on the picture."""
    k = logo_bgra.shape[0] / side
    # Template point u is logo point k (u + 0.5) - 0.5.
    to_logo = np.array([[k, 0.0, (k - 1) / 2.0], [0.0, k, (k - 1) / 2.0], [0.0, 0.0, 1.0]])
    to_picture = np.vstack([placement_matrix(side, *placement), [0.0, 0.0, 1.0]])
    matrix = (to_picture @ np.linalg.inv(to_logo))[:2]
    warped = cv2.warpAffine(logo_bgra, matrix, PICTURE_SIZE, flags=cv2.INTER_AREA, borderValue=(0, 0, 0, 0))
    alpha = warped[..., 3:4].astype(np.float64) / 255.0
    return np.round(picture * (1 - alpha) + warped[..., :3] * alpha).astype(np.uint8)


def with_noise(rng, image, sigma=8.0):
    return np.clip(image + rng.normal(0.0, sigma, image.shape), 0, 255).astype(np.uint8)


def isoluminant_logo(rng, side=256):
    """Two colours of one gray (R + G + B the same) in shapes and a letter."""
    total = int(rng.integers(300, 450))
    colours = []
    while len(colours) < 2:
        r, g = (int(v) for v in rng.integers(0, 256, 2))
        if 0 <= total - r - g <= 255:
            colours.append((total - r - g, g, r, 255))
    logo = np.zeros((side, side, 4), np.uint8)
    logo[:] = colours[0]
    for _ in range(4):
        centre = tuple(int(v) for v in rng.integers(side // 5, 4 * side // 5, 2))
        cv2.circle(logo, centre, int(rng.integers(side // 10, side // 4)), colours[1], -1)
    letter = chr(int(rng.integers(ord("A"), ord("Z") + 1)))
    cv2.putText(logo, letter, (side // 4, 3 * side // 4), cv2.FONT_HERSHEY_SIMPLEX, 5, colours[0], 25)
    return logo


def write(folder, name, image):
    path = os.path.join(folder, name)
    cv2.imwrite(path, image)
    return path


def make_sets(folder, seed=SEED):
    rng = np.random.default_rng(seed)
    logo_rgba = skimage.data.logo()
    logo = np.ascontiguousarray(logo_rgba[..., [2, 1, 0, 3]])
    logo_template = write(folder, "logo_template.png", cv2.resize(logo, (LOGO_SIDE, LOGO_SIDE),
                                                                   interpolation=cv2.INTER_AREA))
    cases = []
    for name in PHOTOS:
        picture = photograph(name)
        cases.append({"set": "logo", "id": f"logo/{name}/absent", "absent": True, "template": logo_template,
                      "picture": write(folder, f"{name}_plain.png", picture)})
        for variant, sigma in [("clean", 0.0), ("noise", 8.0), ("heavy_noise", 24.0)]:
            placement = draw_placement(rng, LOGO_SIDE)
            pasted = paste(picture, logo, LOGO_SIDE, placement)
            pasted = with_noise(rng, pasted, sigma) if sigma > 0 else pasted
            cases.append({"set": "logo", "id": f"logo/{name}/{variant}", "placement": placement, "side": LOGO_SIDE,
                          "template": logo_template, "picture": write(folder, f"{name}_logo_{variant}.png", pasted)})
        own = isoluminant_logo(rng)
        own_template = write(folder, f"{name}_iso_template.png",
                             cv2.resize(own, (LOGO_SIDE, LOGO_SIDE), interpolation=cv2.INTER_AREA))
        for variant, sigma in [("clean", 0.0), ("noise", 8.0)]:
            placement = draw_placement(rng, LOGO_SIDE)
            pasted = paste(picture, own, LOGO_SIDE, placement)
            pasted = with_noise(rng, pasted, sigma) if sigma > 0 else pasted
            cases.append({"set": "isoluminant", "id": f"isoluminant/{name}/{variant}", "placement": placement,
                          "side": LOGO_SIDE, "template": own_template,
                          "picture": write(folder, f"{name}_iso_{variant}.png", pasted)})
        cases.append({"set": "isoluminant", "id": f"isoluminant/{name}/absent", "absent": True,
                      "template": own_template, "picture": os.path.join(folder, f"{name}_plain.png")})
        for variant in ["clean", "noise", "bright", "blur"]:
            placement = draw_placement(rng, PHOTO_SIDE)
            inverse = cv2.invertAffineTransform(placement_matrix(PHOTO_SIDE, *placement))
            template = cv2.warpAffine(picture, inverse, (PHOTO_SIDE, PHOTO_SIDE), flags=cv2.INTER_LINEAR,
                                      borderMode=cv2.BORDER_REPLICATE)
            if variant == "noise":
                template = with_noise(rng, template)
            elif variant == "bright":
                template = np.clip(template.astype(int) + 25, 0, 255).astype(np.uint8)
            elif variant == "blur":
                template = cv2.GaussianBlur(template, (0, 0), 1.0)
            cases.append({"set": "photo", "id": f"photo/{name}/{variant}", "placement": placement,
                          "side": PHOTO_SIDE, "picture": os.path.join(folder, f"{name}_plain.png"),
                          "template": write(folder, f"{name}_photo_{variant}.png", template)})
        # The photograph's gray in the red channel alone, on flat green and
        # blue, with noise in every channel: two channels hold only noise.
        red = picture.copy()
        red[..., 2] = cv2.cvtColor(picture, cv2.COLOR_BGR2GRAY)
        red[..., :2] = 60
        placement = draw_placement(rng, PHOTO_SIDE)
        inverse = cv2.invertAffineTransform(placement_matrix(PHOTO_SIDE, *placement))
        template = cv2.warpAffine(red, inverse, (PHOTO_SIDE, PHOTO_SIDE), flags=cv2.INTER_LINEAR,
                                  borderMode=cv2.BORDER_REPLICATE)
        cases.append({"set": "red", "id": f"red/{name}", "placement": placement, "side": PHOTO_SIDE,
                      "template": write(folder, f"{name}_red_template.png", template),
                      "picture": write(folder, f"{name}_red.png", with_noise(rng, red))})
    # Each photograph's clean template looked for in the next photograph.
    for own, other in zip(PHOTOS, PHOTOS[1:] + PHOTOS[:1]):
        cases.append({"set": "photo", "id": f"photo/{own}/absent", "absent": True,
                      "template": os.path.join(folder, f"{own}_photo_clean.png"),
                      "picture": os.path.join(folder, f"{other}_plain.png")})
    return cases


def run(cli, case, colour, seed):
    command = [cli, "--picture", case["picture"], "--template", case["template"], "--robust", "--json",
               "--quiet", "--seed", str(seed)] + (["--colour"] if colour else [])
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    _, status, usage = os.wait4(process.pid, 0)
    output = process.stdout.read()
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{' '.join(command)}: {process.stderr.read().strip()}")
    summary = json.loads(output)
    found = False
    if "placement" in case:
        x, y, scale, angle = case["placement"]
        side = case["side"]
        centre_error = math.hypot(summary["centre_x"] - (x + side / 2), summary["centre_y"] - (y + side / 2))
        answer_angle = summary["angle"] - 360.0 if summary["angle"] > 180.0 else summary["angle"]
        found = (centre_error <= CENTRE_PX and abs(summary["scale"] - scale) <= SCALE_SHARE * scale
                 and abs(answer_angle - angle) <= ANGLE_DEG)
    return {"found": found, "present": bool(summary.get("present")), "cpu": usage.ru_utime + usage.ru_stime,
            "colour": bool(summary.get("colour"))}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=DEFAULT_CLI)
    parser.add_argument("--seeds", type=int, default=2)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--work", help="folder for the sets (default: a temporary one)")
    parser.add_argument("--draw", type=int, default=SEED, help="the seed the sets are drawn with (another: held out)")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as temporary:
        folder = arguments.work or temporary
        os.makedirs(folder, exist_ok=True)
        cases = make_sets(folder, arguments.draw)
        runs = [(case, colour, seed) for case in cases for colour in (False, True)
                for seed in range(1, arguments.seeds + 1)]
        with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
            results = list(pool.map(lambda r: run(arguments.cli, *r), runs))
    for (case, colour, seed), result in zip(runs, results):
        if result["found"] != result["present"] or (case.get("absent") and result["present"]):
            print(f"{case['id']} seed {seed} {'colour' if colour else 'gray'}: found {result['found']}, "
                  f"present {result['present']}")
    print(f"{'set':12} {'mode':7} {'found':>7} {'present':>8} {'absent present':>15} {'cpu s':>8} {'cpu ratio':>10}")
    for name in ["logo", "isoluminant", "photo", "red"]:
        cpu = {}
        for colour in (False, True):
            chosen = [(case, result) for (case, c, _), result in zip(runs, results)
                      if case["set"] == name and c == colour]
            placed = [result for case, result in chosen if "placement" in case]
            absent = [result for case, result in chosen if case.get("absent")]
            cpu[colour] = sum(result["cpu"] for _, result in chosen)
            ratio = f"{cpu[True] / cpu[False]:.2f}" if colour else ""
            print(f"{name:12} {'colour' if colour else 'gray':7} {sum(r['found'] for r in placed):>3}/{len(placed):<3} "
                  f"{sum(r['present'] for r in placed):>8} {sum(r['present'] for r in absent):>7}/{len(absent):<7} "
                  f"{cpu[colour]:>8.1f} {ratio:>10}")


if __name__ == "__main__":
    main()
