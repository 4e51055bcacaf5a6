// The bytes of an 8-bit gray image, row by row from the top, for comparing
// whole images in one assertion.
#pragma once

#include <QImage>

#include <vector>

inline std::vector<int> bytesOf(const QImage &gray)
{
    std::vector<int> bytes;
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            bytes.push_back(gray.constScanLine(y)[x]);
    return bytes;
}
