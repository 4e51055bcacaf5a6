"""Brute-force baseline: masked OpenCV matchTemplate over a grid of turns and scales.

For every angle and scale of the grid the template is turned and scaled about
its centre with warpAffine, its uncovered corners (and pixels whose alpha is
below 128) masked out, and matched over the whole picture with
TM_CCOEFF_NORMED, or with TM_SQDIFF (about twice as fast, but not blind to
brightness and contrast). The best cell gives the raw grid answer. The interpolated
answer then fits a parabola through the best cell and its neighbours: in x
and y on the score map, and in angle and scale on the best scores of the
neighbouring grid cells near the same centre.

The standing grid is 31 angles over -15..15 degrees and 11 scales over 1..2;
a grid over another pose range keeps its steps (1 degree, 0.1), so that its
cost grows with the range's volume.

Placements follow gamatch's convention (see make_benchmark_set.py).
"""
import math
from dataclasses import dataclass

import cv2
import numpy as np

ANGLE_STEP = 1.0
SCALE_STEP = 0.1
STANDING_SCALES = (1.0, 2.0)
STANDING_ANGLES = (-15.0, 15.0)
METHODS = {"ccoeff_normed": cv2.TM_CCOEFF_NORMED, "sqdiff": cv2.TM_SQDIFF}
MASK_ALPHA = 128
NEIGHBOUR_WINDOW = 2  # pixels around the expected corner of a neighbouring cell


def read_template(path):
    """The template's gray levels and its mask (255 where a pixel takes part)."""
    image = cv2.imread(path, cv2.IMREAD_UNCHANGED)
    if image.ndim == 2:
        return image, np.full_like(image, 255)
    if image.shape[2] == 4:
        gray = cv2.cvtColor(image[:, :, :3], cv2.COLOR_BGR2GRAY)
        return gray, np.where(image[:, :, 3] >= MASK_ALPHA, 255, 0).astype(np.uint8)
    return cv2.cvtColor(image, cv2.COLOR_BGR2GRAY), None


@dataclass(frozen=True)
class Grid:
    angles: np.ndarray
    scales: np.ndarray
    full_circle: bool  # the first and last angles are neighbours


def grid_over(scale_range=STANDING_SCALES, angle_range=STANDING_ANGLES):
    """The grid over a pose range at the standing steps. On the whole circle
    -180 and 180 are one angle, held once."""
    scale_count = round((scale_range[1] - scale_range[0]) / SCALE_STEP) + 1
    scales = np.linspace(scale_range[0], scale_range[1], scale_count)
    full_circle = angle_range[1] - angle_range[0] >= 360.0 - 1e-9
    angle_count = round((angle_range[1] - angle_range[0]) / ANGLE_STEP)
    if full_circle:
        angles = np.linspace(angle_range[0], angle_range[1], angle_count, endpoint=False)
    else:
        angles = np.linspace(angle_range[0], angle_range[1], angle_count + 1)
    return Grid(angles, scales, full_circle)


STANDING = grid_over()


def wrapped_angle(degrees):
    """The same angle in -180..180."""
    return (degrees + 180.0) % 360.0 - 180.0


def warped_template(gray, mask, angle_deg, scale):
    """The template turned and scaled about its centre, its mask, and where
    the template's point (0, 0)'s frame starts: picture point = corner + q(p) - offset."""
    height, width = gray.shape
    a = math.radians(angle_deg)
    linear = scale * np.array([[math.cos(a), -math.sin(a)], [math.sin(a), math.cos(a)]])
    centre = np.array([width / 2.0, height / 2.0])
    corners = np.array([[0, 0], [width - 1, 0], [0, height - 1], [width - 1, height - 1]], dtype=np.float64)
    placed = (corners - centre) @ linear.T + centre
    offset = np.floor(placed.min(axis=0))
    size = np.ceil(placed.max(axis=0) - offset).astype(int) + 1
    forward = np.hstack([linear, (centre - linear @ centre - offset).reshape(2, 1)])
    dsize = (int(size[0]), int(size[1]))
    warped = cv2.warpAffine(gray, forward, dsize, flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)
    full = np.full_like(gray, 255) if mask is None else mask
    covered = cv2.warpAffine(full, forward, dsize, flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT,
                             borderValue=0)
    return warped, np.where(covered >= 255, 255, 0).astype(np.uint8), offset


def scores(picture, warped, mask, method="ccoeff_normed"):
    """The score map, higher for a better match."""
    if method == "sqdiff":
        # The mean squared difference over the mask, so that cells of different
        # sizes compare; a 0/1 float mask weighs each pixel once.
        weights = (mask > 0).astype(np.float32)
        result = cv2.matchTemplate(picture, warped, cv2.TM_SQDIFF, mask=weights)
        return -result / max(1.0, float(weights.sum()))
    result = cv2.matchTemplate(picture, warped, METHODS[method], mask=mask)
    # Flat stretches of picture under the mask divide by zero.
    result[~np.isfinite(result)] = -1.0
    result[result > 1.0 + 1e-3] = -1.0
    return result


def parabola_peak(left, centre, right):
    """Offset of the vertex from the centre sample, in samples, within +-0.5."""
    curvature = left - 2.0 * centre + right
    if curvature >= 0.0:
        return 0.0
    return float(np.clip(0.5 * (left - right) / curvature, -0.5, 0.5))


def best_near(picture, gray, mask, angle_deg, scale, corner_x, corner_y, method):
    """The best score of one grid cell with its corner near (corner_x, corner_y)."""
    warped, warped_mask, _ = warped_template(gray, mask, angle_deg, scale)
    height, width = warped.shape
    left = max(0, corner_x - NEIGHBOUR_WINDOW)
    top = max(0, corner_y - NEIGHBOUR_WINDOW)
    right = min(picture.shape[1], corner_x + NEIGHBOUR_WINDOW + width)
    bottom = min(picture.shape[0], corner_y + NEIGHBOUR_WINDOW + height)
    if right - left < width or bottom - top < height:
        return None
    return float(scores(picture[top:bottom, left:right], warped, warped_mask, method).max())


def grid_search(picture, gray, mask, grid=STANDING, method="ccoeff_normed", with_score=False):
    """Returns (raw, interpolated) placements as (x, y, scale, angle), and the
    best cell's score after them when with_score."""
    angles, scales = grid.angles, grid.scales
    best = None
    for ai, angle in enumerate(angles):
        for si, scale in enumerate(scales):
            warped, warped_mask, offset = warped_template(gray, mask, angle, scale)
            if warped.shape[0] > picture.shape[0] or warped.shape[1] > picture.shape[1]:
                continue
            result = scores(picture, warped, warped_mask, method)
            _, value, _, (lx, ly) = cv2.minMaxLoc(result)
            if best is None or value > best[0]:
                best = (value, ai, si, lx, ly, offset, result)
    value, ai, si, lx, ly, offset, result = best
    raw = (lx - offset[0], ly - offset[1], float(scales[si]), float(angles[ai]))

    # Sub-pixel position from the score map.
    dx = dy = 0.0
    if 0 < lx < result.shape[1] - 1:
        dx = parabola_peak(result[ly, lx - 1], value, result[ly, lx + 1])
    if 0 < ly < result.shape[0] - 1:
        dy = parabola_peak(result[ly - 1, lx], value, result[ly + 1, lx])
    height, width = gray.shape
    centre_x = lx - offset[0] + width / 2.0
    centre_y = ly - offset[1] + height / 2.0

    def neighbour(angle_index, scale_index):
        if grid.full_circle:
            angle_index %= len(angles)
        if not (0 <= angle_index < len(angles) and 0 <= scale_index < len(scales)):
            return None
        angle, scale = angles[angle_index], scales[scale_index]
        _, _, other_offset = warped_template(gray, mask, angle, scale)
        corner_x = int(round(centre_x - width / 2.0 + other_offset[0]))
        corner_y = int(round(centre_y - height / 2.0 + other_offset[1]))
        return best_near(picture, gray, mask, angle, scale, corner_x, corner_y, method)

    def step(lower, upper):
        if lower is None or upper is None:
            return 0.0
        return parabola_peak(lower, value, upper)

    angle_step = angles[1] - angles[0]
    scale_step = scales[1] - scales[0]
    angle = angles[ai] + angle_step * step(neighbour(ai - 1, si), neighbour(ai + 1, si))
    scale = scales[si] + scale_step * step(neighbour(ai, si - 1), neighbour(ai, si + 1))
    if grid.full_circle:
        angle = wrapped_angle(angle)
    interpolated = (raw[0] + dx, raw[1] + dy, float(scale), float(angle))
    return (raw, interpolated, float(value)) if with_score else (raw, interpolated)
