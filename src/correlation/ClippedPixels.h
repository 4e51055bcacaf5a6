// Template pixels at pure black or white are clipped: the scene there was
// at least that dark or bright, by how much nobody knows. A brightened
// template's blown highlight then fits the unclipped picture as a flat
// patch, and a wrong place with a flatter patch there can outscore the
// true one.
#pragma once

#include <QImage>

// Beyond this share of the shown pixels, clipped pixels are the template's
// pattern (paper, a silhouette), not a highlight lost, and they stay.
inline constexpr double MostClippedShare = 0.25;

// `templ` (any format, as ARGB32) with the clipped pixels (gray level 0 or
// 255, GrayLevelOf) of its plateaus masked at alpha 0, when its clipped
// pixels are at most MostClippedShare of those its alpha shows; otherwise
// `templ` as it is. A plateau pixel's four neighbours are clipped too (or
// lie outside the template, or are masked): a highlight or shadow lost.
// A clipped pixel among unclipped ones is noise that overshot, which still
// tells that the scene was about that dark or bright there, and stays.
QImage WithClippedPixelsMasked(const QImage &templ);
