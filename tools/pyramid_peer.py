"""A coarse-to-fine peer: masked normalised correlation (OpenCV's
matchTemplate, TM_CCOEFF_NORMED with the template's mask) over a pyramid.

1. Pyramid: the picture shrunk by cv2.pyrDown; each scale is screened on
   the coarsest level on which the template at that scale still has
   TOP_SIDE (12) pixels on its shorter side.
2. Screen: every pose of a grid whose steps move the template's far corner
   by about STEP_PIXELS on its level (angle step atan(STEP / R), scale step
   by the factor 1 + STEP / R, R the template's half diagonal there) is
   correlated over the whole level; for every template centre the best pose
   is kept, and on each level the SITES best centres, apart by half the
   template, are the candidates.
3. Descent: each candidate is followed down level by level, the finer
   level's neighbouring poses and +-DESCENT_PIXELS around the candidate's
   centre correlated on a window only.
4. Finish: on the full-resolution level the poses around the best at half
   the step, then parabolas through the best and its neighbours in x, y,
   angle and scale.

The template is turned and scaled for each pose (never the picture), its
uncovered corners masked, and blurred as much as the level's picture is,
so that a shrunk template and a shrunk picture look alike. Placements
follow gamatch's convention: the template's centre (W/2, H/2) lands on
(x + W/2, y + H/2). One thread, as a user's script would run.
"""
import math
from dataclasses import dataclass

import cv2
import numpy as np

import grid_baseline

# Pixels of the template's shorter side on its screening level, at the
# smallest scale. Tuned on the camera-size training set's standard range: 12
# found what the brute grid found (every present case) at 4.2 s median CPU,
# where 8 took 1.5 s but missed every textured square;
# 16 found no more for 7.7 s.
TOP_SIDE = 12
STEP_PIXELS = 2.0  # how far one step of the top level's grid moves the template's far corner
SITES = 12  # distinct candidates kept from the screen
DESCENT_PIXELS = 2  # +- window of a candidate's centre on each finer level
PYRAMID_BLUR = 1.0  # the sigma of cv2.pyrDown's kernel, in the finer level's pixels


@dataclass
class Candidate:
    score: float
    centre_x: float  # on full-resolution pixels
    centre_y: float
    scale: float
    angle: float


def read_template(path):
    """The template's gray levels and its mask (255 where a pixel takes part)."""
    gray, mask = grid_baseline.read_template(path)
    return gray, np.full_like(gray, 255) if mask is None else mask


def level_blur(level):
    """The blur of level `level` of the pyramid, in full-resolution pixels:
    pyrDown's kernel at every level before it, each twice as wide as the last."""
    return PYRAMID_BLUR * math.sqrt((4.0 ** level - 1.0) / 3.0)


class PosedTemplates:
    """The template turned and scaled for a pose on a level, with its mask
    and where its centre lands in the warped image; kept once made."""

    def __init__(self, gray, mask):
        self.gray = gray.astype(np.float32)
        self.mask = mask
        self.height, self.width = gray.shape
        self.cache = {}

    def posed(self, level, scale, angle):
        key = (level, round(scale, 6), round(angle, 6))
        if key not in self.cache:
            self.cache[key] = self._warp(level, scale, angle)
        return self.cache[key]

    def _warp(self, level, scale, angle):
        factor = scale / 2.0 ** level  # template pixels to level pixels
        # As blurred as the level's picture; on the full level below scale 1, enough not to alias.
        sigma = max(level_blur(level) / scale, 0.5 * math.sqrt(max(0.0, 1.0 / factor ** 2 - 1.0)))
        source = cv2.GaussianBlur(self.gray, (0, 0), sigma) if sigma > 0.3 else self.gray
        a = math.radians(angle)
        linear = factor * np.array([[math.cos(a), -math.sin(a)], [math.sin(a), math.cos(a)]])
        corners = np.array([[-0.5, -0.5], [self.width - 0.5, -0.5], [-0.5, self.height - 0.5],
                            [self.width - 0.5, self.height - 0.5]])
        placed = corners @ linear.T
        low = np.floor(placed.min(axis=0))
        size = np.ceil(placed.max(axis=0) - low).astype(int) + 1
        forward = np.hstack([linear, -low.reshape(2, 1)])
        dsize = (int(size[0]), int(size[1]))
        warped = cv2.warpAffine(source, forward, dsize, flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)
        covered = cv2.warpAffine(self.mask, forward, dsize, flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT,
                                 borderValue=0)
        centre = linear @ np.array([self.width / 2.0, self.height / 2.0]) - low
        return warped, np.where(covered >= 250, 255, 0).astype(np.uint8), centre


def correlate(picture, warped, mask):
    result = cv2.matchTemplate(picture, warped, cv2.TM_CCOEFF_NORMED, mask=mask)
    # Flat stretches of picture under the mask divide by zero.
    result[~np.isfinite(result) | (result > 1.0 + 1e-3)] = -1.0
    return result


def pose_grid(radius, scale_range, angle_range, step_pixels, level_for):
    """(scale, angle) poses: scales by the factor 1 + step / corner, and at
    each scale angles by atan(step / corner), corner the template's half
    diagonal at that scale on the level it is screened on (level_for)."""
    low, high = scale_range

    def corner(scale):
        return radius * scale / 2.0 ** level_for(scale)

    scales = [low]
    while scales[-1] < high:
        scales.append(min(high, scales[-1] * (1.0 + step_pixels / corner(scales[-1]))))
    full_circle = angle_range[1] - angle_range[0] >= 360.0 - 1e-9
    poses = []
    for scale in scales:
        step = math.degrees(math.atan(step_pixels / corner(scale)))
        span = angle_range[1] - angle_range[0]
        count = max(1, math.ceil(span / step))
        if full_circle:
            angles = [angle_range[0] + span * i / count for i in range(count)]
        else:
            angles = [angle_range[0] + span * i / count for i in range(count + 1)]
        poses.extend((scale, angle) for angle in angles)
    return poses


def pose_steps(radius, level, scale):
    """The angle and scale steps that move the far corner by one pixel on a level."""
    corner = radius * scale / 2.0 ** level
    return math.degrees(math.atan(1.0 / corner)), 1.0 / corner


class PyramidPeer:
    def __init__(self, picture, gray, mask, scale_range, angle_range, top_side=TOP_SIDE,
                 step_pixels=STEP_PIXELS, sites=SITES):
        self.templates = PosedTemplates(gray, mask)
        self.scale_range, self.angle_range = scale_range, angle_range
        self.full_circle = angle_range[1] - angle_range[0] >= 360.0 - 1e-9
        self.top_side, self.step_pixels, self.sites = top_side, step_pixels, sites
        height, width = gray.shape
        self.radius = 0.5 * math.hypot(width, height)
        self.shorter = min(width, height)
        self.levels = [picture.astype(np.float32)]
        while len(self.levels) <= self.level_for(scale_range[1]):
            self.levels.append(cv2.pyrDown(self.levels[-1]))

    def level_for(self, scale):
        """The coarsest level on which the template at this scale keeps top_side pixels a side."""
        level = 0
        while self.shorter * scale / 2.0 ** (level + 1) >= self.top_side:
            level += 1
        return level

    def search(self, instances=1):
        """The best `instances` distinct candidates, best first."""
        finished = []
        for level, candidates in self.screen().items():
            for candidate in candidates:
                for finer in range(level - 1, -1, -1):
                    candidate = self.descend(candidate, finer, 1.0)
                finished.append(self.finish(self.descend(candidate, 0, 0.5)))
        finished.sort(key=lambda c: -c.score)
        return self.distinct(finished, instances)

    def screen(self):
        """The grid's poses, each scale on its own level: level -> its best distinct candidates."""
        poses = pose_grid(self.radius, self.scale_range, self.angle_range, self.step_pixels, self.level_for)
        by_level = {}
        for scale, angle in poses:
            by_level.setdefault(self.level_for(scale), []).append((scale, angle))
        return {level: self.screen_level(level, level_poses) for level, level_poses in by_level.items()}

    def screen_level(self, level, poses):
        picture = self.levels[level]
        best = np.full(picture.shape, -2.0, np.float32)
        pose_of = np.zeros(picture.shape, np.int32)
        for index, (scale, angle) in enumerate(poses):
            warped, mask, centre = self.templates.posed(level, scale, angle)
            if warped.shape[0] > picture.shape[0] or warped.shape[1] > picture.shape[1]:
                continue
            result = correlate(picture, warped, mask)
            # Score maps are indexed by the warped image's corner; move them to the centre.
            cx, cy = int(round(centre[0])), int(round(centre[1]))
            window = best[cy:cy + result.shape[0], cx:cx + result.shape[1]]
            better = result > window
            window[better] = result[better]
            pose_of[cy:cy + result.shape[0], cx:cx + result.shape[1]][better] = index
        factor = 2.0 ** level
        candidates = []
        flat = best.ravel()
        for position in np.argsort(-flat):
            if len(candidates) == self.sites or flat[position] <= -1.0:
                break
            y, x = divmod(int(position), best.shape[1])
            scale, angle = poses[pose_of[y, x]]
            apart = 0.5 * self.shorter * scale / factor
            if any(math.hypot(x - c.centre_x / factor, y - c.centre_y / factor) < apart for c in candidates):
                continue
            candidates.append(Candidate(float(flat[position]), x * factor, y * factor, scale, angle))
        return candidates

    def around(self, candidate, level, share):
        """The candidate's pose and its neighbours a step (times share) away on a level."""
        angle_step, scale_step = pose_steps(self.radius, level, candidate.scale)
        angle_step *= 2.0 * share
        scale_step *= 2.0 * share
        for ds in (-1, 0, 1):
            scale = candidate.scale * (1.0 + ds * scale_step)
            if not self.scale_range[0] - 1e-9 <= scale <= self.scale_range[1] + 1e-9:
                continue
            for da in (-1, 0, 1):
                angle = candidate.angle + da * angle_step
                if self.full_circle:
                    angle = (angle + 180.0) % 360.0 - 180.0
                elif not self.angle_range[0] - 1e-9 <= angle <= self.angle_range[1] + 1e-9:
                    continue
                yield ds, da, scale, angle

    def score_near(self, level, scale, angle, centre_x, centre_y, window):
        """The best score of a pose with its centre within +-window level pixels
        of (centre_x, centre_y) on full-resolution pixels: (score, x, y, map, corner)."""
        picture = self.levels[level]
        factor = 2.0 ** level
        warped, mask, centre = self.templates.posed(level, scale, angle)
        left = int(round(centre_x / factor - centre[0])) - window
        top = int(round(centre_y / factor - centre[1])) - window
        right, bottom = left + warped.shape[1] + 2 * window, top + warped.shape[0] + 2 * window
        if left < 0 or top < 0 or right > picture.shape[1] or bottom > picture.shape[0]:
            return None
        result = correlate(picture[top:bottom, left:right], warped, mask)
        _, value, _, (lx, ly) = cv2.minMaxLoc(result)
        return value, (left + lx + centre[0]) * factor, (top + ly + centre[1]) * factor, result, (lx, ly)

    def descend(self, candidate, level, share):
        best, best_pose = None, None
        for ds, da, scale, angle in self.around(candidate, level, share):
            found = self.score_near(level, scale, angle, candidate.centre_x, candidate.centre_y, DESCENT_PIXELS)
            if found is None:
                continue
            if best is None or found[0] > best[0]:
                best, best_pose = found, (scale, angle)
        if best is None:
            return candidate
        return Candidate(best[0], best[1], best[2], *best_pose)

    def finish(self, candidate):
        """Parabolas through the best and its neighbours: x and y on the score
        map, angle and scale over the best scores of the neighbouring poses."""
        found = self.score_near(0, candidate.scale, candidate.angle, candidate.centre_x, candidate.centre_y, 1)
        if found is None:
            return candidate
        value, x, y, result, (lx, ly) = found
        peak = grid_baseline.parabola_peak
        dx = peak(result[ly, lx - 1], value, result[ly, lx + 1]) if 0 < lx < result.shape[1] - 1 else 0.0
        dy = peak(result[ly - 1, lx], value, result[ly + 1, lx]) if 0 < ly < result.shape[0] - 1 else 0.0
        angle_step, scale_step = pose_steps(self.radius, 0, candidate.scale)

        def offset(lower, upper):
            scores = []
            for key in (lower, upper):
                pose = dict(zip(("ds", "da"), key))
                scale = candidate.scale * (1.0 + pose["ds"] * scale_step)
                angle = candidate.angle + pose["da"] * angle_step
                near = self.score_near(0, scale, angle, x, y, 1)
                scores.append(None if near is None else near[0])
            if None in scores:
                return 0.0
            return grid_baseline.parabola_peak(scores[0], value, scores[1])

        angle = candidate.angle + angle_step * offset((0, -1), (0, 1))
        if self.full_circle:
            angle = (angle + 180.0) % 360.0 - 180.0
        scale = candidate.scale * (1.0 + scale_step * offset((-1, 0), (1, 0)))
        return Candidate(value, x + dx, y + dy, scale, angle)

    def distinct(self, candidates, count):
        kept = []
        for c in candidates:
            apart = 0.5 * self.shorter * c.scale
            if all(math.hypot(c.centre_x - k.centre_x, c.centre_y - k.centre_y) >= apart for k in kept):
                kept.append(c)
            if len(kept) == count:
                break
        return kept


def placement(candidate, width, height):
    """(x, y, scale, angle) in gamatch's convention."""
    return candidate.centre_x - width / 2.0, candidate.centre_y - height / 2.0, candidate.scale, candidate.angle
