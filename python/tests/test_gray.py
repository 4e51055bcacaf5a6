"""The gray levels the search reads from arrays of each kind."""
import numpy as np
import pytest

import gamatch

LEVELS8 = np.arange(256, dtype=np.uint8)
LEVELS16 = np.arange(65536, dtype=np.uint16)


def channels_of(levels):
    """Three different channels over every level: R, G and B each take every value."""
    return np.stack([levels, levels[::-1], np.roll(levels, len(levels) // 3)], axis=-1).reshape(-1, 256, 3)


def by_rule(rgb8):
    return ((rgb8.astype(np.int64).sum(axis=-1) + 1) // 3).astype(np.uint8)


def to8(levels16):
    return (levels16.astype(np.int64) + 128) // 257


def test_gray_arrays_are_read_as_they_are():
    assert np.array_equal(gamatch.gray(LEVELS8.reshape(16, 16)), LEVELS8.reshape(16, 16))
    assert np.array_equal(gamatch.gray(LEVELS8.reshape(16, 16, 1)), LEVELS8.reshape(16, 16))


def test_sixteen_bit_gray_is_rounded_to_eight_bits():
    assert np.array_equal(gamatch.gray(LEVELS16.reshape(256, 256)), to8(LEVELS16).reshape(256, 256))


@pytest.mark.parametrize("levels, eight_bit", [(LEVELS8, lambda c: c), (LEVELS16, to8)])
def test_colour_is_the_rounded_mean_of_the_channels_whatever_their_order(levels, eight_bit):
    rgb = channels_of(levels)
    expected = by_rule(eight_bit(rgb))
    assert np.array_equal(gamatch.gray(rgb), expected)
    assert np.array_equal(gamatch.gray(rgb[..., ::-1]), expected)


@pytest.mark.parametrize("levels", [LEVELS8, LEVELS16])
def test_alpha_takes_no_part_in_the_gray(levels):
    rgb = channels_of(levels)
    alpha = np.resize(levels, rgb.shape[:2])[..., None]
    assert np.array_equal(gamatch.gray(np.concatenate([rgb, alpha], axis=-1)), gamatch.gray(rgb))
