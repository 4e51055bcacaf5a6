"""Pictures made for the tests, a PNG writer and the command line beside the module."""
import json
import os
import struct
import subprocess
import zlib

import numpy as np
import pytest


def texture(height, width, seed, cell=6):
    """A smooth random gray texture, uint8: detail at every scale the search tries."""
    rng = np.random.default_rng(seed)
    coarse = rng.random((height // cell + 2, width // cell + 2))
    fine = np.kron(coarse, np.ones((cell, cell)))[:height, :width]
    for axis in (0, 1):
        fine = (fine + np.roll(fine, 1, axis) + np.roll(fine, -1, axis)) / 3
    fine += 0.15 * rng.random((height, width))
    fine -= fine.min()
    return np.round(255 * fine / fine.max()).astype(np.uint8)


def write_png(path, array):
    """Writes a uint8 or uint16 array, H x W gray or H x W x 3 / x 4 RGB(A), as PNG."""
    array = np.asarray(array)
    channels = 1 if array.ndim == 2 else array.shape[2]
    colour_type = {1: 0, 3: 2, 4: 6}[channels]
    depth = 8 * array.dtype.itemsize
    rows = array.astype(array.dtype.newbyteorder(">")).reshape(array.shape[0], -1)
    raw = b"".join(b"\0" + row.tobytes() for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", array.shape[1], array.shape[0], depth, colour_type, 0, 0, 0)
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
                   + chunk(b"IEND", b""))


@pytest.fixture
def run_cli(tmp_path):
    """Runs gamatch-cli on arrays written as PNG files; returns its --json object."""

    def run(picture, template, *arguments):
        write_png(tmp_path / "picture.png", picture)
        write_png(tmp_path / "template.png", template)
        done = subprocess.run([os.environ["GAMATCH_CLI"], "--picture", str(tmp_path / "picture.png"),
                               "--template", str(tmp_path / "template.png"), "--json", "--quiet",
                               *arguments], capture_output=True, text=True, check=True)
        return json.loads(done.stdout)

    return run
