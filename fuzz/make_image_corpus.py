#!/usr/bin/python3
"""Writes the seed corpus of the image fuzzer: small valid files of every
format the reader takes, and the damaged ones worth starting from."""
import base64
import io
import pathlib
import struct
import zlib

from PIL import Image

out = pathlib.Path(__file__).resolve().parent / "corpus" / "fuzz_image_file"
out.mkdir(parents=True, exist_ok=True)


def save(name, data):
    (out / name).write_bytes(data)


def encoded(image, fmt, **options):
    buffer = io.BytesIO()
    image.save(buffer, fmt, **options)
    return buffer.getvalue()


rgb = Image.new("RGB", (5, 3))
rgb.putdata([(i * 40 % 256, i * 90 % 256, i * 17 % 256) for i in range(15)])
gray = rgb.convert("L")

save("rgb.bmp", encoded(rgb, "BMP"))
save("rgb.png", encoded(rgb, "PNG"))
save("rgba.png", encoded(rgb.convert("RGBA"), "PNG"))
save("gray.png", encoded(gray, "PNG"))
save("indexed.png", encoded(rgb.convert("P"), "PNG"))
save("rgb.jpg", encoded(rgb, "JPEG"))
save("gray.pgm", encoded(gray, "PPM"))
save("ascii.pgm", b"P2\n3 2\n255\n0 128 255\n10 20 30\n")
save("sixteen.pgm", b"P5\n2 1\n65535\n" + struct.pack(">HH", 1000, 65535))
save("rgb.ppm", encoded(rgb, "PPM"))
save("rgb.gif", encoded(rgb, "GIF"))

save("empty", b"")
save("text", b"not an image at all\n")
save("truncated.png", encoded(rgb, "PNG")[:40])
save("truncated.bmp", encoded(rgb, "BMP")[:60])
save("truncated.jpg", encoded(rgb, "JPEG")[:120])
save("zero.pgm", b"P5\n0 0\n255\n")
save("huge.pgm", b"P5\n99999 99999\n255\n\x00\x00\x00")
save("negative.pgm", b"P5\n-3 2\n255\n\x00\x00\x00")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


ihdr = struct.pack(">IIBBBBB", 100000, 100000, 8, 0, 0, 0, 0)
save("huge.png", b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IEND", b""))
ihdr = struct.pack(">IIBBBBB", 4000, 4000, 8, 2, 0, 0, 0)
save("large-declared.png", b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr)
     + png_chunk(b"IDAT", zlib.compress(b"\x00" * 64)) + png_chunk(b"IEND", b""))

bmp = bytearray(encoded(rgb, "BMP"))
struct.pack_into("<ii", bmp, 18, 1 << 30, 1 << 30)
save("huge.bmp", bytes(bmp))
struct.pack_into("<ii", bmp, 18, 5, -3)
save("topdown.bmp", bytes(bmp))

# The shapes of hostile files, kept small: the walk over headers and markers
# must refuse them before any decoder runs.
progressive = encoded(Image.new("L", (16, 16), 128), "JPEG", progressive=True)
save("progressive.jpg", progressive)
sos = progressive.index(b"\xff\xda")
sos_header = progressive[sos:sos + 2 + struct.unpack(">H", progressive[sos + 2:sos + 4])[0]]
save("manyscans.jpg", progressive[:sos] + sos_header * 120 + b"\xff\xd9")
save("screen.gif", b"GIF89a" + struct.pack("<HHBBB", 8192, 8192, 0, 0, 0)
     + b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00\x3b")
frames = encoded(rgb, "GIF", save_all=True, append_images=[gray.convert("RGB")], duration=10, loop=0)
save("frames.gif", frames)
bmp = bytearray(encoded(rgb, "BMP"))
struct.pack_into("<ii", bmp, 18, 8192, -8192)
save("topdown-huge.bmp", bytes(bmp))
rows = encoded(Image.new("RGB", (4, 6), (200, 10, 10)), "BMP")
save("missing-rows.bmp", rows[:len(rows) - 40])
text = png_chunk(b"zTXt", b"k\0\0" + zlib.compress(b"a" * 100000, 9))
plain = encoded(gray, "PNG")
save("ztxt.png", plain[:33] + text + plain[33:])
icon_png = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 30000, 30000, 8, 0, 0, 0, 0))
save("huge-icon.ico", struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(icon_png), 22)
     + icon_png)
save("drawing.svg", b'<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>')
# Found by a campaign: a 1280 x 5983 template whose evaluation, not its
# reading, once took the fuzzer past its time limit.
save("tall-template.gif", base64.b64decode("R0lGODlhAAUAAAAAHSwAAF8XAAAAAAAAAEQBADs="))

# TIFF, 8 and 16 bits, in both byte orders and compressions; WebP lossy,
# lossless and animated; and the hostile shapes of each, small.
save("rgb.tif", encoded(rgb, "TIFF"))
save("gray-lzw.tif", encoded(gray, "TIFF", compression="tiff_lzw"))
save("gray16.tif", encoded(Image.new("I;16", (4, 3), 40000), "TIFF"))
save("gray16-be.tif", encoded(Image.new("I;16B", (4, 3), 1000), "TIFF"))
save("jpeg-strips.tif", encoded(Image.new("RGB", (8, 32), (90, 140, 30)), "TIFF", compression="jpeg", rowsperstrip=8))
save("rgba-deflate.tif", encoded(rgb.convert("RGBA"), "TIFF", compression="tiff_adobe_deflate"))
save("rgb-lossy.webp", encoded(rgb, "WEBP", quality=50))
save("rgba-lossless.webp", encoded(rgb.convert("RGBA"), "WEBP", lossless=True))
save("animated.webp", encoded(rgb, "WEBP", save_all=True, append_images=[gray.convert("RGB")], duration=10))


def tiff_entry(tag, kind, count, value):
    return struct.pack("<HHII", tag, kind, count, value)


def tiff_page(width, height, extra=b"", entries=0):
    body = (tiff_entry(256, 4, 1, width) + tiff_entry(257, 4, 1, height) + tiff_entry(258, 3, 1, 8)
            + tiff_entry(259, 3, 1, 1) + tiff_entry(262, 3, 1, 1) + tiff_entry(273, 4, 1, 8)
            + tiff_entry(278, 4, 1, height) + tiff_entry(279, 4, 1, 1) + extra)
    return b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", 8 + entries) + body + struct.pack("<I", 0) + bytes(16)


save("huge.tif", tiff_page(100000, 100000))
save("huge-tile.tif", tiff_page(8, 8, tiff_entry(322, 4, 1, 65536) + tiff_entry(323, 4, 1, 65536), 2))
save("deep.tif", tiff_page(8, 8, tiff_entry(277, 3, 1, 16), 1))
strip = b"\xff\xd8" + b"\xff\xda" * 120 + b"\xff\xd9"
entries = (tiff_entry(256, 4, 1, 8) + tiff_entry(257, 4, 1, 8) + tiff_entry(258, 3, 1, 8) + tiff_entry(259, 3, 1, 7)
           + tiff_entry(262, 3, 1, 1) + tiff_entry(273, 4, 1, 8 + 2 + 12 * 8 + 4) + tiff_entry(278, 4, 1, 8)
           + tiff_entry(279, 4, 1, len(strip)))
save("manyscans-strip.tif", b"II*\0" + struct.pack("<IH", 8, 8) + entries + struct.pack("<I", 0) + strip)
save("big.tif", b"II+\0\x08\0\0\0" + bytes(16))


def riff(chunks):
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WEBP" + chunks


def webp_chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


lossless_1x1 = webp_chunk(b"VP8L", b"\x2f" + struct.pack("<I", 0) + bytes(8))
save("huge-canvas.webp", riff(webp_chunk(b"VP8X", bytes(4) + (16383).to_bytes(3, "little") * 2) + lossless_1x1))
save("far-frame.webp", riff(webp_chunk(b"VP8X", b"\x02" + bytes(3) + (99).to_bytes(3, "little") * 2)
                            + webp_chunk(b"ANMF", (4000).to_bytes(3, "little") * 2 + (8191).to_bytes(3, "little") * 2
                                         + bytes(4) + lossless_1x1)))
