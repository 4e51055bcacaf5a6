// What the correlation reads of a colour pixel: its gray level, or each of
// its red, green and blue channels. Colour tells apart a template whose
// colours have nearly the same gray (green on orange), which gray loses.
#pragma once

#include <QRgb>

enum class CorrelatedChannels {
    Gray,
    Colour,
};

inline int ChannelCount(CorrelatedChannels channels)
{
    return channels == CorrelatedChannels::Colour ? 3 : 1;
}

// Channel 0, 1 or 2 of `colour`: red, green, blue.
inline int ChannelLevelOf(QRgb colour, int channel)
{
    return channel == 0 ? qRed(colour) : channel == 1 ? qGreen(colour) : qBlue(colour);
}
