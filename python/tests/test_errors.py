"""Bad arrays and refused options raise Python's exceptions, with the reason."""
import os
import pathlib
import signal
import sys
import threading
import time

import numpy as np
import PIL.Image
import pytest

import gamatch

PICTURE = np.zeros((60, 80), np.uint8)
PICTURE[10:40, 20:50] = 200
TEMPLATE = PICTURE[5:37, 15:47].copy()


@pytest.mark.parametrize("picture, template, message", [
    ([[1, 2], [3, 4]], TEMPLATE, "picture: takes a NumPy array, not list"),
    (PICTURE.astype(np.float64), TEMPLATE, "float64 is neither uint8 nor uint16"),
    (PICTURE.astype(np.int16), TEMPLATE, "int16 is neither uint8 nor uint16"),
    (PICTURE > 0, TEMPLATE, "bool is neither uint8 nor uint16"),
    (PICTURE, "template.png", r"template: takes a NumPy array, not str \(a file's name: read it first"),
    (PICTURE, pathlib.Path("template.png"), r"not PosixPath \(a file's name: read it first"),
    (PIL.Image.new("L", (8, 8)), TEMPLATE, r"picture: takes a NumPy array, not Image \(numpy.asarray makes one"),
])
def test_what_is_not_an_image_array_is_a_type_error(picture, template, message):
    with pytest.raises(TypeError, match=message):
        gamatch.find(picture, template)


@pytest.mark.parametrize("picture, template, message", [
    (np.zeros(100, np.uint8), TEMPLATE, r"picture: an array of shape \(100,\) is not H x W"),
    (np.zeros((60, 80, 2), np.uint8), TEMPLATE, r"shape \(60, 80, 2\)"),
    (np.zeros((60, 80, 5), np.uint16), TEMPLATE, r"shape \(60, 80, 5\)"),
    (np.zeros((2, 60, 80, 3), np.uint8), TEMPLATE, r"shape \(2, 60, 80, 3\)"),
    (np.zeros((0, 80), np.uint8), TEMPLATE, r"picture: the image has zero size \(80 x 0\)"),
    (PICTURE, np.zeros((32, 0, 3), np.uint8), r"template: the image has zero size \(0 x 32\)"),
    (np.zeros((1, 40000), np.uint8), TEMPLATE, "picture: the image is 40000 x 1 pixels, over the limit"),
    (PICTURE, np.zeros((2903, 2901), np.uint8), "template: the template has 8421603 pixels, more than the"),
])
def test_an_array_of_another_shape_or_size_is_a_value_error(picture, template, message):
    with pytest.raises(ValueError, match=message):
        gamatch.find(picture, template)


@pytest.mark.parametrize("keywords, message", [
    ({"trace": "run.csv"}, "unexpected keyword argument 'trace'"),
    ({"runs": 5}, "unexpected keyword argument 'runs'"),
    ({"colour_depth": 8}, "unexpected keyword argument 'colour_depth'"),
    ({"mask": 1}, "mask: takes True or False"),
    ({"generations": True}, "generations: takes a value, not True or False"),
    ({"generations": np.True_}, "generations: takes a value, not True or False"),
    ({"robust": np.int64(1)}, "robust: takes True or False"),
    ({"generations": object()}, "generations: takes a number, not object"),
    ({"scale_range": (1, "2")}, "scale_range: takes a number, not str"),
])
def test_a_keyword_not_taken_or_of_the_wrong_kind_is_a_type_error(keywords, message):
    with pytest.raises(TypeError, match=message):
        gamatch.find(PICTURE, TEMPLATE, **keywords)


@pytest.mark.parametrize("keywords, message", [
    ({"population": 500}, "population: '500' is not"),
    ({"generations": 0}, "generations: '0' is not"),
    ({"generations": 2.5}, "generations: '2.5' is not"),
    ({"cross_rate": 1.5}, "cross_rate: '1.5' is not between 0 and 1"),
    ({"fitness": "l2"}, "fitness: 'l2' is not sad or ncc"),
    ({"instances": 2}, r"instances: needs the correlation \(fitness ncc or robust\)"),
    ({"candidates": 3, "fitness": "ncc"}, "candidates: needs pyramid or robust"),
    ({"restarts": 3}, "restarts: needs stall"),
    ({"scale_range": (0.1, 2), "robust": True}, "scale_range: '0.1,2' is not MIN,MAX"),
    ({"angle_range": (10, -10), "robust": True}, "angle_range: '10,-10' is not MIN,MAX"),
    ({"scale_range": (1, 3)}, "scale_range: the absolute difference searches"),
    ({"fitness": "sad", "robust": True}, "fitness sad: contradicts robust"),
    ({"truth": "absent"}, "truth absent: needs the correlation"),
    ({"tolerance": (2, 0.1, 3), "robust": True}, "tolerance: needs truth X,Y,SCALE,ANGLE"),
    ({"truth": (1, 2, 3), "robust": True}, "truth: '1,2,3' is not X,Y,SCALE,ANGLE"),
    ({"population": [20, 50]}, "one value for each option"),
    ({"angle_range": "-15,15:-180,180", "robust": True}, "one value for each option"),
])
def test_a_request_the_command_line_refuses_is_a_value_error_in_keyword_terms(keywords, message):
    with pytest.raises(ValueError, match=message) as refused:
        gamatch.find(PICTURE, TEMPLATE, **keywords)
    assert "--" not in str(refused.value)


def test_a_warning_of_the_command_line_is_a_python_warning():
    with pytest.warns(UserWarning, match="mask: the template has no pixel with alpha below 128"):
        gamatch.find(PICTURE, TEMPLATE, fitness="ncc", mask=True, seed=1, generations=5)


@pytest.mark.skipif(sys.platform == "win32", reason="POSIX signals")
def test_ctrl_c_ends_a_search_with_keyboard_interrupt():
    entered = threading.Event()

    def note_the_call(frame, event, argument):
        if event == "c_call" and argument is gamatch.find:
            entered.set()

    def interrupt_once_searching():
        entered.wait()
        time.sleep(0.05)
        os.kill(os.getpid(), signal.SIGINT)

    sender = threading.Thread(target=interrupt_once_searching)
    sender.start()
    sys.setprofile(note_the_call)
    try:
        # Without the interrupt this search would run for hours: noise
        # never matches other noise perfectly.
        noise = np.random.default_rng(1).integers(0, 256, (60, 80), dtype=np.uint8)
        with pytest.raises(KeyboardInterrupt):
            gamatch.find(noise, noise[::-1, ::-1][:32, :32].copy(), generations=2_000_000_000, stop_fitness=1,
                         seed=1)
    finally:
        sys.setprofile(None)
        entered.set()
        sender.join()
