// NumPy arrays as the images a file of the same pixels decodes to, so that
// the search makes them gray, masks and correlates them as it does a file.
#pragma once

#include "ImageFile.h"

#include <QImage>

#include <pybind11/numpy.h>

// `array` as the image a PNG of the same pixels reads as: H x W (or H x W x 1)
// gray, H x W x 3 colour (R, G, B) or H x W x 4 colour with alpha, 8 bits a
// channel for uint8 and 16 for uint16. Raises TypeError, naming `name`, for
// anything but such a NumPy array, and ValueError for another shape or a
// size the image reader refuses in `role`.
QImage imageFromArray(const pybind11::handle &array, const char *name, ImageRole role);

// The gray levels of `image` that the search reads, 0 black to 255 white:
// round((R + G + B) / 3) of its 8-bit channels.
pybind11::array_t<std::uint8_t> grayLevels(const QImage &image);
