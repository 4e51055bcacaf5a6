#include "WebpHeaderScan.h"

#include "HeaderByteReader.h"

namespace {

constexpr std::size_t ChunkHeaderBytes = 8;
// An animation frame's fields before its own chunks.
constexpr std::size_t FrameFieldBytes = 16;

int side(std::uint32_t value)
{
    return static_cast<int>(value);
}

void scanBitstream(const ByteReader &in, std::size_t data, bool lossless, ImageHeaderFacts &facts)
{
    if (lossless) {
        // A signature byte, then 14 bits each of width - 1 and height - 1.
        const std::uint32_t bits = in.u32le(data + 1);
        facts.sizes.push_back({QSize(side((bits & 0x3fff) + 1), side(((bits >> 14) & 0x3fff) + 1)), "image"});
        return;
    }
    // A 3-byte frame tag and the start code, then 14-bit sides.
    facts.sizes.push_back({QSize(side(in.u16le(data + 6) & 0x3fff), side(in.u16le(data + 8) & 0x3fff)), "image"});
}

// The chunks in [from, end); an animation frame's own chunks once, as
// frames do not nest.
void scanChunks(const ByteReader &in, std::size_t from, std::size_t end, bool inFrame, ImageHeaderFacts &facts)
{
    for (std::size_t at = from; at + ChunkHeaderBytes <= end;) {
        const std::size_t length = in.u32le(at + 4);
        const std::size_t data = at + ChunkHeaderBytes;
        if (!in.has(data, length) || data + length > end)
            return;
        if (in.startsWith(at, "VP8X", 4) && !inFrame) {
            facts.sizes.push_back({QSize(side(in.u24le(data + 4) + 1), side(in.u24le(data + 7) + 1)), "WebP canvas"});
        } else if (in.startsWith(at, "ANMF", 4) && !inFrame) {
            const std::uint32_t right = 2 * in.u24le(data) + in.u24le(data + 6) + 1;
            const std::uint32_t bottom = 2 * in.u24le(data + 3) + in.u24le(data + 9) + 1;
            facts.sizes.push_back({QSize(side(right), side(bottom)), "WebP frame"});
            if (length > FrameFieldBytes)
                scanChunks(in, data + FrameFieldBytes, data + length, true, facts);
        } else if (in.startsWith(at, "VP8 ", 4) || in.startsWith(at, "VP8L", 4)) {
            scanBitstream(in, data, in.startsWith(at, "VP8L", 4), facts);
        }
        at = data + length + (length & 1);
    }
}

} // namespace

bool looksLikeWebp(QByteArrayView bytes)
{
    const ByteReader in(bytes);
    return in.startsWith(0, "RIFF", 4) && in.startsWith(8, "WEBP", 4);
}

void scanWebp(QByteArrayView bytes, ImageHeaderFacts &facts)
{
    const ByteReader in(bytes);
    scanChunks(in, 12, in.length(), false, facts);
}
