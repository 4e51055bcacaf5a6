"""colour=True: a colour array reaches the correlation in its three channels."""
import warnings

import numpy as np
import pytest

import gamatch
from conftest import texture

# Two colours of the same gray, round((R + G + B) / 3) = 100.
GREEN = np.array([40, 180, 80], np.uint8)
ORANGE = np.array([220, 60, 20], np.uint8)
SIDE = 32


def two_colours(levels):
    """Green where the texture is dark, orange where it is light: gray sees one level."""
    return np.where((levels < 128)[..., None], GREEN, ORANGE)


@pytest.fixture(scope="module")
def pair():
    picture = two_colours(texture(180, 240, seed=21))
    return picture, picture[70:70 + SIDE, 150:150 + SIDE]


@pytest.mark.parametrize("depth", [np.uint8, np.uint16])
def test_colour_finds_what_gray_sees_as_flat(pair, depth):
    picture, template = (np.asarray(a, depth) * (257 if depth == np.uint16 else 1) for a in pair)
    result = gamatch.search(picture, template, robust=True, colour=True, seed=1)
    found = result.instances[0]
    assert found.present is True
    assert (found.centre_x, found.centre_y) == pytest.approx((166, 86), abs=0.5)
    assert result.json()["colour"] is True
    with pytest.warns(UserWarning, match="flat"):
        gray = gamatch.find(picture, template, robust=True, seed=1)[0]
    assert gray.present is False


def test_colour_on_gray_arrays_is_the_gray_search_and_says_so():
    picture = texture(120, 160, seed=3)
    template = picture[40:40 + SIDE, 60:60 + SIDE]
    with pytest.warns(UserWarning, match="colour: the picture holds no colour"):
        asked = gamatch.search(picture, template, robust=True, colour=True, seed=2)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        plain = gamatch.search(picture, template, robust=True, seed=2)
    assert asked.instances == plain.instances and asked.evaluations == plain.evaluations
    assert "colour" not in asked.json()


def test_colour_without_the_correlation_is_refused(pair):
    with pytest.raises(ValueError, match="colour: needs the correlation"):
        gamatch.find(*pair, colour=True)
