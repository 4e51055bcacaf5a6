"""gamatch.find on a template that is in the picture, once or twice, and on one that is not."""
import pickle
import sys
import threading
import time

import numpy as np
import pytest

import gamatch
from conftest import texture

TEMPLATE_SIDE = 32


@pytest.fixture(scope="module")
def picture():
    return texture(180, 240, seed=21)


def test_present_template_is_found_where_it_was_cut(picture):
    template = picture[70:70 + TEMPLATE_SIDE, 150:150 + TEMPLATE_SIDE]
    instances = gamatch.find(picture, template, robust=True, seed=1)
    assert len(instances) == 1
    found = instances[0]
    assert found.present is True and found.confidence > 0.99 and found.rank == 1
    assert (found.centre_x, found.centre_y) == pytest.approx((166, 86), abs=0.5)
    assert found.scale == pytest.approx(1, abs=0.01) and found.angle == pytest.approx(0, abs=0.5)
    assert (found.x, found.y) == pytest.approx((found.centre_x - 16, found.centre_y - 16))


def test_absent_template_is_judged_absent(picture):
    elsewhere = texture(TEMPLATE_SIDE, TEMPLATE_SIDE, seed=99)
    found = gamatch.find(picture, elsewhere, robust=True, seed=1)[0]
    assert found.present is False and found.confidence < 0.5


def test_two_copies_are_two_present_instances_best_first():
    picture = texture(200, 260, seed=5)
    template = texture(TEMPLATE_SIDE, TEMPLATE_SIDE, seed=6)
    picture[20:52, 30:62] = template
    picture[130:162, 190:222] = template
    instances = gamatch.find(picture, template, robust=True, instances=2, seed=3)
    assert [i.rank for i in instances] == [1, 2]
    assert all(i.present for i in instances)
    assert instances[0].fitness >= instances[1].fitness
    centres = sorted((round(i.centre_x), round(i.centre_y)) for i in instances)
    assert centres == [(46, 36), (206, 146)]


def test_exact_search_judges_no_presence(picture):
    instances = gamatch.find(picture, picture[10:42, 10:42], seed=4)
    assert len(instances) == 1
    assert instances[0].present is None and instances[0].confidence is None
    assert 0 <= instances[0].fitness <= 1


@pytest.mark.parametrize("ranges, limits, note", [
    ({"scale_range": (0.5, 2)}, [], None),
    ({"scale_range": (1.1, 2)}, ["scale_min"], "the scale lies at the range's end, 1.1: try scale_range 0.55,2"),
    ({"scale_range": (0.5, 2), "angle_range": (5, 20)}, ["angle_min"],
     "the angle lies at the range's end, +5 degrees: try angle_range -10,20"),
])
def test_an_answer_at_an_end_of_the_poses_searched_says_so(picture, ranges, limits, note):
    # The template is cut at scale 1, angle 0: inside the first range, past an end of the others.
    template = picture[70:70 + TEMPLATE_SIDE, 150:150 + TEMPLATE_SIDE]
    result = gamatch.search(picture, template, robust=True, seed=1, **ranges)
    assert result.range_limits == limits and result.range_note == note
    summary = result.json()
    assert summary.get("range_limits", []) == limits
    assert ("range_note" in summary) == bool(limits)


def test_the_exact_search_has_no_range_to_widen(picture):
    result = gamatch.search(picture, picture[10:42, 10:42], seed=4)
    assert result.range_limits == [] and result.range_note is None


def test_the_seed_reported_repeats_the_search(picture):
    template = picture[40:72, 20:52]
    first = gamatch.search(picture, template, generations=50)
    again = gamatch.search(picture, template, generations=50, seed=first.seed)
    assert again.instances == first.instances
    assert again.evaluations == first.evaluations > 0
    assert again.generations == first.generations


def test_none_leaves_an_option_at_its_default(picture):
    template = picture[40:72, 20:52]
    given = gamatch.search(picture, template, seed=5, generations=None, instances=None, robust=None)
    assert given.json() | {"cpu_s": 0, "wall_s": 0} == gamatch.search(picture, template, seed=5).json() | {
        "cpu_s": 0, "wall_s": 0}
    assert gamatch.search(picture, template, seed=None, generations=1).seed > 0


def test_numpy_truth_values_are_flags_as_pythons_are(picture):
    # What a comparison of arrays gives, such as (picture > 0).any().
    template = picture[40:72, 20:52]
    as_python = gamatch.search(picture, template, seed=5, robust=True, mask=False).json()
    as_numpy = gamatch.search(picture, template, seed=5, robust=np.True_, mask=np.False_).json()
    assert as_numpy | {"cpu_s": 0, "wall_s": 0} == as_python | {"cpu_s": 0, "wall_s": 0}


def test_instances_are_plain_values(picture):
    found = gamatch.find(picture, picture[0:32, 0:32], seed=2, generations=10)[0]
    assert pickle.loads(pickle.dumps(found)) == found
    assert found._asdict()["rank"] == 1


def test_other_threads_run_during_a_search(picture):
    # A search that held the interpreter's lock would let this thread take no
    # step between the call and its return; released, this thread steps freely.
    searching = threading.Event()
    returned = threading.Event()

    def note_the_call(frame, event, argument):
        if argument is gamatch.find:
            (searching if event == "c_call" else returned).set()

    def search():
        sys.setprofile(note_the_call)
        try:
            gamatch.find(picture, picture[70:102, 150:182], robust=True, all_restarts=True, seed=1)
        finally:
            sys.setprofile(None)

    searcher = threading.Thread(target=search)
    searcher.start()
    searching.wait()
    steps_during = 0
    while not returned.is_set() and steps_during < 5:
        steps_during += 1
        time.sleep(0.001)
    searcher.join()
    assert steps_during == 5


def test_searches_on_several_threads_at_once_answer_as_one_by_one(picture):
    from concurrent.futures import ThreadPoolExecutor

    template = picture[30:62, 100:132]
    seeds = range(1, 7)
    alone = [gamatch.search(picture, template, robust=True, seed=seed) for seed in seeds]
    with ThreadPoolExecutor(max_workers=3) as pool:
        together = list(pool.map(lambda seed: gamatch.search(picture, template, robust=True, seed=seed), seeds))
    assert [r.instances for r in together] == [r.instances for r in alone]
    assert [r.evaluations for r in together] == [r.evaluations for r in alone]
