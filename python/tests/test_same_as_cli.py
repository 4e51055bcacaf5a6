"""The module searches arrays exactly as gamatch-cli searches the same pixels in PNG files."""
import numpy as np
import pytest

import gamatch
from conftest import texture

# Timings differ between any two runs.
TIMES = {"cpu_s", "wall_s", "found_cpu_s"}


def colour(gray, channels, dtype, seed):
    """`gray` spread over channels that differ, in the dtype's full range, not a multiple of 257."""
    rng = np.random.default_rng(seed)
    scale = 257 if dtype == np.uint16 else 1
    planes = [gray.astype(np.int64) * scale for _ in range(min(channels, 3))]
    if dtype == np.uint16:
        planes = [np.clip(p + rng.integers(-128, 129, p.shape), 0, 65535) for p in planes]
    if channels >= 3:
        planes[1] = np.clip(planes[1] + 9 * scale, 0, 255 * scale)
        planes[2] = np.clip(planes[2] - 9 * scale, 0, 255 * scale)
    if channels == 4:
        alpha = np.full(gray.shape, 255 * scale)
        alpha[: gray.shape[0] // 4, : gray.shape[1] // 4] = 0
        planes.append(alpha)
    stacked = planes[0] if channels == 1 else np.stack(planes, axis=-1)
    return stacked.astype(dtype)


CASES = [
    # dtype, picture channels, template channels, keywords
    (np.uint8, 1, 1, {"seed": 7}),
    (np.uint8, 3, 3, {"seed": 3, "generations": 120, "population": 30}),
    (np.uint8, 3, 4, {"seed": 5, "robust": True, "instances": 2}),
    (np.uint16, 1, 1, {"seed": 11, "robust": True}),
    (np.uint16, 3, 3, {"seed": 2, "fitness": "ncc", "bits": 10, "stall": 20, "restarts": 3,
                       "scale_range": (0.8, 1.5), "angle_range": (-30, 30.5)}),
    (np.uint16, 4, 4, {"seed": 4, "fitness": "ncc", "mask": True, "refine": True, "cross_rate": 0.7,
                       "mutation_rate": 0.02, "stop_fitness": 0.995}),
    # A known placement, judged within a tolerance, and a known absence.
    (np.uint8, 1, 1, {"seed": 6, "robust": True, "truth": (50, 30, 1, 0), "tolerance": (2, 0.1, 3)}),
    (np.uint8, 3, 1, {"seed": 8, "fitness": "ncc", "truth": "absent"}),
]


def as_arguments(keywords):
    arguments = []
    for keyword, value in keywords.items():
        option = "--" + keyword.replace("_", "-")
        if value is True:
            arguments.append(option)
        elif isinstance(value, tuple):
            arguments += [option, ",".join(repr(v) for v in value)]
        else:
            arguments += [option, str(value)]
    return arguments


@pytest.mark.parametrize("dtype, picture_channels, template_channels, keywords", CASES)
def test_same_seed_gives_the_command_lines_answer(run_cli, dtype, picture_channels, template_channels, keywords):
    gray = texture(120, 160, seed=1)
    picture = colour(gray, picture_channels, dtype, seed=2)
    template = colour(gray[30:62, 50:82], template_channels, dtype, seed=3)

    result = gamatch.search(picture, template, **keywords)
    expected = run_cli(picture, template, *as_arguments(keywords))

    summary = result.json()
    assert {k: v for k, v in summary.items() if k not in TIMES} == {
        k: v for k, v in expected.items() if k not in TIMES}
    assert result.seed == expected["seed"]
    assert result.evaluations == expected["evaluations"]
    listed = expected.get("instances", [expected])
    assert len(result.instances) == len(listed)
    for instance, wanted in zip(result.instances, listed):
        assert (instance.x, instance.y, instance.centre_x, instance.centre_y, instance.scale, instance.angle,
                instance.fitness, instance.present, instance.confidence) == (
            wanted["x"], wanted["y"], wanted["centre_x"], wanted["centre_y"], wanted["scale"], wanted["angle"],
            wanted["fitness"], wanted.get("present"), wanted.get("confidence"))


def test_a_view_searches_as_its_copy():
    gray = texture(90, 120, seed=8)
    rgb = colour(gray, 3, np.uint8, seed=1)
    # Reversed channels and every other column: strides a file never has.
    view = rgb[:, ::2, ::-1]
    template = np.ascontiguousarray(view[20:52, 10:42])
    assert gamatch.search(view, template, seed=9).json()["evaluations"] == \
        gamatch.search(np.ascontiguousarray(view), template, seed=9).json()["evaluations"]
    assert gamatch.find(view, template, seed=9) == gamatch.find(np.ascontiguousarray(view), template, seed=9)


def test_numpy_numbers_are_the_numbers_they_hold():
    picture = texture(90, 120, seed=8)
    template = picture[20:52, 10:42]
    plain = gamatch.search(picture, template, seed=9, robust=True, scale_range=(0.75, 1.5), population=40)
    numpy = gamatch.search(picture, template, seed=np.uint32(9), robust=True, scale_range=np.array([0.75, 1.5]),
                           population=np.int64(40))
    assert numpy.instances == plain.instances
    assert numpy.json()["scale_range"] == [0.75, 1.5]
