#include "ImageHeaderScan.h"

#include "HeaderByteReader.h"
#include "TiffHeaderScan.h"
#include "WebpHeaderScan.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

int clampedSide(long long side)
{
    return static_cast<int>(std::min<long long>(side < 0 ? -side : side, INT_MAX));
}

constexpr char PngSignature[] = "\x89PNG\r\n\x1a\n";

bool isPngText(const ByteReader &in, std::size_t chunk)
{
    return in.startsWith(chunk + 4, "tEXt", 4) || in.startsWith(chunk + 4, "zTXt", 4)
        || in.startsWith(chunk + 4, "iTXt", 4);
}

// `textChunks`, when given, receives the whole text chunks.
void scanPng(const ByteReader &in, std::size_t start, ImageHeaderFacts &facts, const char *what,
             std::vector<ByteRange> *textChunks = nullptr)
{
    for (std::size_t at = start + 8; in.has(at, 8);) {
        const std::size_t length = in.u32be(at);
        if (in.startsWith(at + 4, "IHDR", 4))
            facts.sizes.push_back({QSize(clampedSide(in.u32be(at + 8)), clampedSide(in.u32be(at + 12))), what});
        else if (in.startsWith(at + 4, "zTXt", 4))
            facts.pngCompressedTextBytes += static_cast<long long>(length);
        else if (in.startsWith(at + 4, "iTXt", 4)) {
            // Keyword, NUL, then the compression flag.
            const std::size_t data = at + 8;
            const std::size_t keywordEnd = in.find(data, 0);
            if (keywordEnd < data + length && in.u8(keywordEnd + 1) != 0)
                facts.pngCompressedTextBytes += static_cast<long long>(length);
        } else if (in.startsWith(at + 4, "IEND", 4))
            return;
        if (length > 0x7fffffffu || !in.has(at, 12 + length)) {
            // The decoder takes a text chunk's whole declared length before it
            // reads any of it, even where the file ends first (a gigabyte for a
            // few bytes): one that runs past the end goes with the rest of the file.
            if (textChunks != nullptr && isPngText(in, at))
                textChunks->push_back({static_cast<qsizetype>(at), static_cast<qsizetype>(in.length() - at)});
            return;
        }
        if (textChunks != nullptr && isPngText(in, at))
            textChunks->push_back({static_cast<qsizetype>(at), static_cast<qsizetype>(12 + length)});
        at += 12 + length;
    }
}

bool isJpegFrameMarker(std::uint8_t marker)
{
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Walks the markers as the decoder does: segments by their length, entropy
// data up to the next marker that is neither a stuffed 0xFF nor a restart.
void scanJpeg(const ByteReader &in, ImageHeaderFacts &facts)
{
    std::size_t at = 2;
    while (true) {
        at = in.find(at, 0xff);
        while (in.u8(at) == 0xff)
            ++at;
        if (!in.has(at, 1))
            return;
        const std::uint8_t marker = in.u8(at++);
        if (marker == 0xd9)
            return;
        if (marker == 0x00 || marker == 0x01 || marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7))
            continue;
        const std::size_t length = in.u16be(at);
        if (length < 2 || !in.has(at, length))
            return;
        if (isJpegFrameMarker(marker))
            facts.sizes.push_back({QSize(static_cast<int>(in.u16be(at + 5)), static_cast<int>(in.u16be(at + 3))), "image"});
        at += length;
        if (marker != 0xda)
            continue;
        ++facts.jpegScans;
        for (at = in.find(at, 0xff); in.has(at, 2); at = in.find(at + 1, 0xff)) {
            const std::uint8_t next = in.u8(at + 1);
            if (next != 0x00 && next != 0xff && !(next >= 0xd0 && next <= 0xd7))
                break;
        }
    }
}

// GIF data sub-blocks: a length byte, that many bytes, until a zero length.
std::size_t skipSubBlocks(const ByteReader &in, std::size_t at)
{
    while (in.has(at, 1)) {
        const std::uint8_t length = in.u8(at);
        at += 1 + length;
        if (length == 0)
            return at;
    }
    return in.length() + 1;
}

void scanGif(const ByteReader &in, ImageHeaderFacts &facts)
{
    facts.sizes.push_back({QSize(int(in.u16le(6)), int(in.u16le(8))), "GIF screen"});
    const std::uint8_t screenFlags = in.u8(10);
    std::size_t at = 13;
    if (screenFlags & 0x80)
        at += 3u << ((screenFlags & 7) + 1);
    // Every frame, not only the first: the decoder sizes its canvas to
    // cover every frame it meets.
    while (in.has(at, 1)) {
        const std::uint8_t block = in.u8(at);
        if (block == 0x2c) {
            if (!in.has(at, 10))
                return;
            const int right = int(in.u16le(at + 1) + in.u16le(at + 5));
            const int bottom = int(in.u16le(at + 3) + in.u16le(at + 7));
            facts.sizes.push_back({QSize(right, bottom), "GIF frame"});
            const std::uint8_t flags = in.u8(at + 9);
            at += 10;
            if (flags & 0x80)
                at += 3u << ((flags & 7) + 1);
            at = skipSubBlocks(in, at + 1);
        } else if (block == 0x21) {
            at = skipSubBlocks(in, at + 2);
        } else {
            return;
        }
    }
}

// A BITMAPINFOHEADER (or its smaller OS/2 cousin) at `at`; `heightDivisor`
// is 2 inside an icon, whose height counts the mask as well.
void scanDib(const ByteReader &in, std::size_t at, int heightDivisor, const char *what, ImageHeaderFacts &facts)
{
    const std::uint32_t headerSize = in.u32le(at);
    if (headerSize == 12) {
        facts.sizes.push_back({QSize(int(in.u16le(at + 4)), int(in.u16le(at + 6)) / heightDivisor), what});
        return;
    }
    if (headerSize < 16)
        return;
    const auto width = static_cast<std::int32_t>(in.u32le(at + 4));
    const auto height = static_cast<std::int32_t>(in.u32le(at + 8));
    facts.sizes.push_back({QSize(clampedSide(width), clampedSide(height / heightDivisor)), what});
}

// The whole rows an RLE8 or RLE4 stream holds before it ends without its
// end-of-bitmap marker; all `rows` when the marker comes, or rows are done.
int rleRowsPresent(const ByteReader &in, std::size_t at, int rows, bool fourBits)
{
    int row = 0;
    while (row < rows) {
        if (!in.has(at, 2))
            return row;
        const std::uint32_t count = in.u8(at);
        const std::uint32_t code = in.u8(at + 1);
        at += 2;
        if (count > 0)
            continue; // a run of `count` pixels
        if (code == 0) {
            ++row; // end of line
        } else if (code == 1) {
            return rows; // end of bitmap: what is left is meant to stay empty
        } else if (code == 2) {
            if (!in.has(at, 2))
                return row;
            row += static_cast<int>(in.u8(at + 1)); // a move right and up
            at += 2;
        } else {
            // `code` pixels stored as they are, padded to a whole 16-bit word.
            const std::size_t stored = fourBits ? (code + 1) / 2 : code;
            at += stored + (stored & 1);
            if (at > in.length())
                return row;
        }
    }
    return rows;
}

void scanBmp(const ByteReader &in, ImageHeaderFacts &facts)
{
    scanDib(in, 14, 1, "image", facts);
    const std::uint32_t headerSize = in.u32le(14);
    long long width = 0;
    long long height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    if (headerSize == 12) {
        // OS/2 1.x: 16-bit sizes, never compressed.
        width = in.u16le(18);
        height = in.u16le(20);
        bitsPerPixel = in.u16le(24);
    } else if (headerSize >= 40) {
        width = static_cast<std::int32_t>(in.u32le(18));
        height = static_cast<std::int32_t>(in.u32le(22));
        bitsPerPixel = in.u16le(28);
        compression = in.u32le(30);
    } else {
        return;
    }
    const std::uint32_t pixelOffset = in.u32le(10);
    const bool rle = (compression == 1 && bitsPerPixel == 8) || (compression == 2 && bitsPerPixel == 4);
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    const bool knownDepth = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16
        || bitsPerPixel == 24 || bitsPerPixel == 32;
    if (!(uncompressed || rle) || !knownDepth || width <= 0 || height == 0 || width > INT_MAX / 32)
        return;
    facts.storedRows.declared = clampedSide(height);
    facts.storedRows.topDown = height < 0;
    if (rle) {
        facts.storedRows.present = height < 0 ? facts.storedRows.declared
                                              : rleRowsPresent(in, pixelOffset, facts.storedRows.declared,
                                                               compression == 2);
        return;
    }
    const long long rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    const long long available = pixelOffset < in.length() ? static_cast<long long>(in.length() - pixelOffset) : 0;
    facts.storedRows.present = static_cast<int>(std::min<long long>(facts.storedRows.declared, available / rowBytes));
}

// The value of "#define NAME_<suffix> N", or -1.
long long xbmDefine(std::string_view text, std::string_view suffix)
{
    for (std::size_t at = text.find("#define"); at != std::string_view::npos; at = text.find("#define", at + 1)) {
        const std::size_t lineEnd = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, lineEnd - at);
        const std::size_t name = line.find(suffix);
        if (name == std::string_view::npos)
            continue;
        long long value = 0;
        bool digits = false;
        for (std::size_t i = name + suffix.size(); i < line.size() && value < INT_MAX; ++i) {
            if (line[i] >= '0' && line[i] <= '9') {
                value = value * 10 + (line[i] - '0');
                digits = true;
            } else if (digits) {
                break;
            }
        }
        return digits ? value : -1;
    }
    return -1;
}

// An XBM: a C array of hexadecimal bytes, rows top down, each row padded to a byte.
void scanXbm(QByteArrayView bytes, ImageHeaderFacts &facts)
{
    const std::string_view text(bytes.data(), static_cast<std::size_t>(bytes.size()));
    const std::size_t open = text.find('{');
    if (open == std::string_view::npos)
        return;
    const std::string_view header = text.substr(0, open);
    const long long width = xbmDefine(header, "_width");
    const long long height = xbmDefine(header, "_height");
    if (width <= 0 || height <= 0 || width > INT_MAX - 7)
        return;
    const std::size_t close = text.find('}', open);
    const std::string_view values = text.substr(open, close == std::string_view::npos ? text.npos : close - open);
    long long count = 0;
    for (std::size_t at = values.find('x'); at != std::string_view::npos; at = values.find('x', at + 1))
        count += at > 0 && values[at - 1] == '0';
    for (std::size_t at = values.find('X'); at != std::string_view::npos; at = values.find('X', at + 1))
        count += at > 0 && values[at - 1] == '0';
    facts.storedRows.declared = clampedSide(height);
    facts.storedRows.topDown = true;
    facts.storedRows.present = static_cast<int>(std::min<long long>(height, count / ((width + 7) / 8)));
}

// An icon directory: each entry states a size of at most 256, but the image
// it points to, a PNG or a DIB, states its own, and that is what is decoded.
void scanIco(QByteArrayView bytes, ImageHeaderFacts &facts)
{
    const ByteReader in(bytes);
    const std::uint32_t count = in.u16le(4);
    std::size_t walked = 0;
    for (std::uint32_t i = 0; i < count && in.has(6 + 16 * i, 16); ++i) {
        const std::size_t entry = 6 + 16 * i;
        const int width = in.u8(entry) == 0 ? 256 : in.u8(entry);
        const int height = in.u8(entry + 1) == 0 ? 256 : in.u8(entry + 1);
        facts.sizes.push_back({QSize(width, height), "icon"});
        const std::size_t length = in.u32le(entry + 8);
        const std::size_t offset = in.u32le(entry + 12);
        if (!in.has(offset, length))
            continue;
        // Images that overlap could make the walk go over the file once per
        // entry; real icons never share bytes.
        walked += length;
        if (walked > in.length()) {
            facts.malformed = "the icon's images overlap";
            return;
        }
        const QByteArrayView image = bytes.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(length));
        if (image.startsWith(QByteArrayView(PngSignature, 8)))
            scanPng(ByteReader(image), 0, facts, "icon");
        else
            scanDib(ByteReader(image), 0, 2, "icon", facts);
    }
}

bool looksLikeIco(const ByteReader &in)
{
    const std::uint32_t type = in.u16le(2);
    return in.has(0, 6) && in.u16le(0) == 0 && (type == 1 || type == 2) && in.u16le(4) > 0;
}

} // namespace

ImageHeaderFacts scanImageHeader(QByteArrayView bytes)
{
    const ByteReader in(bytes);
    ImageHeaderFacts facts;
    if (in.startsWith(0, PngSignature, 8)) {
        facts.format = "png";
        scanPng(in, 0, facts, "image", &facts.pngTextChunks);
    } else if (in.startsWith(0, "\xff\xd8", 2)) {
        facts.format = "jpeg";
        scanJpeg(in, facts);
    } else if (in.startsWith(0, "GIF87a", 6) || in.startsWith(0, "GIF89a", 6)) {
        facts.format = "gif";
        scanGif(in, facts);
    } else if (in.startsWith(0, "BM", 2)) {
        facts.format = "bmp";
        scanBmp(in, facts);
    } else if (looksLikeTiff(bytes)) {
        facts.format = "tiff";
        scanTiff(bytes, facts);
    } else if (looksLikeWebp(bytes)) {
        facts.format = "webp";
        scanWebp(bytes, facts);
    } else if (looksLikeIco(in)) {
        facts.format = "ico";
        scanIco(bytes, facts);
    } else if (in.startsWith(0, "#define", 7)) {
        // The format stays Qt's to name; only the rows are counted.
        scanXbm(bytes, facts);
    }
    return facts;
}
