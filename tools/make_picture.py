#!/usr/bin/python3
"""Makes data/picture.bmp from scikit-image's coffee.png.

Crop the box (0, 150)-(600, 296), resize to 721 x 175 with Lanczos and save
as a 24-bit BMP. Run with the system Python, which has PIL and scikit-image:
    /usr/bin/python3 tools/make_picture.py data/picture.bmp
"""
import os
import sys

import skimage
from PIL import Image

SOURCE = os.path.join(os.path.dirname(skimage.__file__), "data", "coffee.png")
CROP_BOX = (0, 150, 600, 296)  # left, top, right, bottom: 600 x 146
SIZE = (721, 175)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_picture.py OUTPUT.bmp")
    picture = Image.open(SOURCE).convert("RGB").crop(CROP_BOX)
    picture = picture.resize(SIZE, Image.LANCZOS)
    picture.save(sys.argv[1], "BMP")


if __name__ == "__main__":
    main()
