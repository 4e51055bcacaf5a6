#include "TiffHeaderScan.h"

#include "HeaderByteReader.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

enum TiffTag : std::uint32_t {
    ImageWidth = 256,
    ImageLength = 257,
    BitsPerSample = 258,
    SamplesPerPixel = 277,
    TileWidth = 322,
    TileLength = 323,
};

// The byte order the file states, over the bounds-checked reads.
struct TiffReader {
    ByteReader in;
    bool bigEndian;
    std::uint32_t u16(std::size_t at) const { return bigEndian ? in.u16be(at) : in.u16le(at); }
    std::uint32_t u32(std::size_t at) const { return bigEndian ? in.u32be(at) : in.u32le(at); }
};

std::size_t typeBytes(std::uint32_t type)
{
    switch (type) {
    case 3: case 8: return 2;           // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4; // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: return 8; // RATIONAL, SRATIONAL, DOUBLE
    default: return 1;                  // BYTE, ASCII, SBYTE, UNDEFINED, unknown
    }
}

struct Directory {
    long long width = 0, length = 0, tileWidth = 0, tileLength = 0;
    long long samples = 1, bitsPerSample = 1;
    std::string damage;
};

// A SHORT or LONG held in the entry itself.
long long entryNumber(const TiffReader &tiff, std::size_t entry)
{
    return tiff.u16(entry + 2) == 3 ? tiff.u16(entry + 8) : tiff.u32(entry + 8);
}

// The widest of the samples' depths, which may lie outside the entry.
long long widestSample(const TiffReader &tiff, std::size_t entry, std::size_t count)
{
    if (tiff.u16(entry + 2) != 3)
        return 0;
    const std::size_t values = count <= 2 ? entry + 8 : tiff.u32(entry + 8);
    long long widest = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(count, 8); ++i)
        widest = std::max<long long>(widest, tiff.u16(values + 2 * i));
    return widest;
}

Directory readDirectory(const TiffReader &tiff, std::size_t at)
{
    Directory directory;
    const std::uint32_t entries = tiff.u16(at);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = at + 2 + 12 * std::size_t(i);
        const std::uint32_t count = tiff.u32(entry + 4);
        const unsigned long long bytes = static_cast<unsigned long long>(count) * typeBytes(tiff.u16(entry + 2));
        // The decoder reads an entry's values whole before it looks at them.
        if (bytes > 4 && !tiff.in.has(tiff.u32(entry + 8), bytes)) {
            directory.damage = "the TIFF's directory points past the end of the file";
            return directory;
        }
        switch (tiff.u16(entry)) {
        case ImageWidth: directory.width = entryNumber(tiff, entry); break;
        case ImageLength: directory.length = entryNumber(tiff, entry); break;
        case TileWidth: directory.tileWidth = entryNumber(tiff, entry); break;
        case TileLength: directory.tileLength = entryNumber(tiff, entry); break;
        case SamplesPerPixel: directory.samples = entryNumber(tiff, entry); break;
        case BitsPerSample: directory.bitsPerSample = widestSample(tiff, entry, count); break;
        default: break;
        }
    }
    return directory;
}

QSize sizeOf(long long width, long long height)
{
    return QSize(static_cast<int>(std::min<long long>(width, INT_MAX)),
                 static_cast<int>(std::min<long long>(height, INT_MAX)));
}

} // namespace

bool looksLikeTiff(QByteArrayView bytes)
{
    const ByteReader in(bytes);
    return in.startsWith(0, "II*\0", 4) || in.startsWith(0, "MM\0*", 4) || in.startsWith(0, "II+\0", 4)
        || in.startsWith(0, "MM\0+", 4);
}

void scanTiff(QByteArrayView bytes, ImageHeaderFacts &facts)
{
    const TiffReader tiff{ByteReader(bytes), bytes.startsWith("MM")};
    if (tiff.u16(2) == 43) {
        facts.malformed = "BigTIFF files are not read";
        return;
    }
    std::vector<std::size_t> walked;
    for (std::size_t at = tiff.u32(4); at != 0 && static_cast<int>(walked.size()) < MaxTiffDirectoriesWalked;
         at = tiff.u32(at + 2 + 12 * std::size_t(tiff.u16(at)))) {
        if (std::find(walked.begin(), walked.end(), at) != walked.end())
            return;
        walked.push_back(at);
        if (!tiff.in.has(at, 2 + 12 * std::size_t(tiff.u16(at)) + 4)) {
            facts.malformed = "the TIFF's directory points past the end of the file";
            return;
        }
        const Directory directory = readDirectory(tiff, at);
        if (!directory.damage.empty()) {
            facts.malformed = directory.damage;
            return;
        }
        facts.sizes.push_back({sizeOf(directory.width, directory.length), "image"});
        if (directory.tileWidth > 0 || directory.tileLength > 0)
            facts.sizes.push_back({sizeOf(directory.tileWidth, directory.tileLength), "TIFF tile"});
        const long long bitsPerPixel = directory.samples * directory.bitsPerSample;
        if (bitsPerPixel > MaxTiffBitsPerPixel) {
            facts.malformed = "the TIFF has " + std::to_string(bitsPerPixel) + " bits a pixel, over the limit of "
                + std::to_string(MaxTiffBitsPerPixel);
            return;
        }
    }
}
