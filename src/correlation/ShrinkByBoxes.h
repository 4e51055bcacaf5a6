// Images shrunk by whole boxes of pixels: the pyramid's coarser levels, and
// the coarser templates that placements below scale 1 are scored against.
#pragma once

#include "CorrelatedChannels.h"

#include <QImage>

// An image shrunk by `factor`: each pixel the mean gray of a factor x factor
// box of the source (in colour, the mean of each channel, rounded alike).
// Alpha is kept as a mask: a box with fewer than half its pixels at alpha
// 128 or above is masked (alpha 0), and only the unmasked pixels make up its
// gray. Trailing rows and columns that fill no whole box are dropped.
QImage ShrinkByBoxes(const QImage &image, int factor, CorrelatedChannels channels = CorrelatedChannels::Gray);

// The most a template is shrunk for a small scale: enough for LowestScale.
inline constexpr int MaxTemplateShrink = 4;

// The smallest power of two f with scale * f >= 1 (1 from scale 1 up), at
// most MaxTemplateShrink: placed at `scale`, the template lands on the
// picture as sparsely as its copy shrunk by f does at scale * f, which
// samples the picture no more sparsely than it is.
int TemplateShrinkForScale(double scale);

// The scale from which a template shrunk by `factor` (a power of two above
// 1) is shrunk by half as much: 2 / factor, where TemplateShrinkForScale changes.
inline double ScaleWhereShrinkHalves(int factor)
{
    return 2.0 / factor;
}
