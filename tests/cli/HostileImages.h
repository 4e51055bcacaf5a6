// Small files that once made the image reader slow or greedy, or printed
// the decoder's own lines: each is written as the attacker would write it.
#pragma once

#include <string>

// Writes the file `name` into `folder` and returns its path:
//   scans.jpg        a 4096 x 4096 progressive JPEG whose first scan header
//                    is repeated 10,000 times (100 KB; once 14 s to decode)
//   topdown.bmp      118 bytes declaring 8192 x -8192 (top-down) pixels
//   screen.gif       35 bytes: an 8192 x 8192 screen around a 1 x 1 frame
//   latescreen.gif   a valid 1 x 1 GIF whose second frame reaches 9000 x 9000
//   ztxt.png         a 1 x 1 PNG with 100 zTXt chunks of 1 MB each, deflated
//   text-under-limit.png  the same with 62 chunks: 64 KB of deflated text,
//                    within the limit (once 340 MB to read)
//   rgba64.png       16384 x 1024 pixels of 16-bit RGBA, all zero (128 KB)
//   rgba64-text.png  the same with the 62 chunks (once 471 MB to read)
//   huge-icon.ico    an icon entry of 16 x 16 holding a 30000 x 30000 PNG
//   drawing.svg      20,000 translucent circles (minutes to draw)
//   missing-rows.bmp a 40 x 30 BMP cut off after 10 rows
//   truncated.png    a 200 x 200 PNG missing its last 30 bytes
//   os2-missing-rows.bmp, rle8-missing-rows.bmp
//                    an OS/2 and a run-length BMP of 40 x 30 with 10 rows
//   missing-rows.xbm an XBM of 16 x 8 cut off after 3 rows
std::string writeHostileImage(const std::string &folder, const std::string &name);
