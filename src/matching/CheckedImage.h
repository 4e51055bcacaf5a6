// Qt answers an image it cannot allocate with a null image and a warning,
// not an exception: a search would go on over an empty picture and report
// an answer. These turn that into std::bad_alloc, which every face reports
// as "out of memory".
#pragma once

#include <QImage>

#include <new>

// `source` in `format`; throws std::bad_alloc when a non-null source gives a
// null image. A null source gives a null image, as convertToFormat does.
inline QImage convertedOrThrow(const QImage &source, QImage::Format format)
{
    QImage converted = source.convertToFormat(format);
    if (converted.isNull() && !source.isNull())
        throw std::bad_alloc();
    return converted;
}

// A new image of the size; throws std::bad_alloc when a positive size cannot
// be allocated.
inline QImage allocatedOrThrow(int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    if (image.isNull() && width > 0 && height > 0)
        throw std::bad_alloc();
    return image;
}
