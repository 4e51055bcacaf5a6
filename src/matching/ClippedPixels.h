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

// `templ` (any format, as ARGB32) with its clipped pixels (gray level 0 or
// 255, GrayLevelOf) masked at alpha 0, when they are at most MostClippedShare
// of the pixels its alpha shows; otherwise `templ` as it is.
QImage WithClippedPixelsMasked(const QImage &templ);
