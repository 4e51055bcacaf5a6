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
    Compression = 259,
    StripOffsets = 273,
    SamplesPerPixel = 277,
    StripByteCounts = 279,
    TileWidth = 322,
    TileLength = 323,
    TileOffsets = 324,
    TileByteCounts = 325,
};

// Old-style and new-style JPEG compression: each strip or tile is a JPEG
// stream, which may be progressive.
bool isJpegCompression(long long compression)
{
    return compression == 6 || compression == 7;
}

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

// Where an entry's values lie: `count` values of `type` at `at`.
struct EntryValues {
    std::uint32_t type = 0;
    std::size_t count = 0;
    std::size_t at = 0;
};

struct Directory {
    long long width = 0, length = 0, tileWidth = 0, tileLength = 0;
    long long samples = 1, bitsPerSample = 1, compression = 1;
    EntryValues offsets, byteCounts; // of the strips, or of the tiles
    std::string damage;
};

EntryValues valuesOf(const TiffReader &tiff, std::size_t entry)
{
    EntryValues values{tiff.u16(entry + 2), tiff.u32(entry + 4), entry + 8};
    if (values.count * typeBytes(values.type) > 4)
        values.at = tiff.u32(entry + 8);
    return values;
}

std::size_t valueAt(const TiffReader &tiff, const EntryValues &values, std::size_t i)
{
    return values.type == 3 ? tiff.u16(values.at + 2 * i) : tiff.u32(values.at + 4 * i);
}

// The most start-of-scan markers any strip or tile holds; -1 when the
// strips overlap, which real files never do, as counting them would read
// the file once per strip.
int mostScansInAStrip(const TiffReader &tiff, const Directory &directory)
{
    const std::size_t strips = std::min(directory.offsets.count, directory.byteCounts.count);
    std::size_t walked = 0;
    int most = 0;
    for (std::size_t i = 0; i < strips; ++i) {
        const std::size_t from = valueAt(tiff, directory.offsets, i);
        if (from >= tiff.in.length())
            continue; // a strip the file does not hold, which the decoder reports
        const std::size_t length = std::min(valueAt(tiff, directory.byteCounts, i), tiff.in.length() - from);
        walked += length;
        if (walked > tiff.in.length())
            return -1;
        int scans = 0;
        for (std::size_t at = tiff.in.find(from, 0xff); at + 1 < from + length; at = tiff.in.find(at + 1, 0xff))
            scans += tiff.in.u8(at + 1) == 0xda;
        most = std::max(most, scans);
    }
    return most;
}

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
        case Compression: directory.compression = entryNumber(tiff, entry); break;
        case StripOffsets: case TileOffsets: directory.offsets = valuesOf(tiff, entry); break;
        case StripByteCounts: case TileByteCounts: directory.byteCounts = valuesOf(tiff, entry); break;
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
        if (isJpegCompression(directory.compression)) {
            const int scans = mostScansInAStrip(tiff, directory);
            if (scans < 0) {
                facts.malformed = "the TIFF's strips overlap";
                return;
            }
            facts.jpegScans = std::max(facts.jpegScans, scans);
        }
        const long long bitsPerPixel = directory.samples * directory.bitsPerSample;
        if (bitsPerPixel > MaxTiffBitsPerPixel) {
            facts.malformed = "the TIFF has " + std::to_string(bitsPerPixel) + " bits a pixel, over the limit of "
                + std::to_string(MaxTiffBitsPerPixel);
            return;
        }
    }
}
