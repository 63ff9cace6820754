// Icon files and PNG images read back for the tests: the .ico directory, its
// bitmap images and PNG images as pixels. PNG data is inflated with zlib, a
// reader of its own, not the encoder under test.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/byte_fields.h"

namespace tobrino::testing {

// One entry of an .ico file's directory; width and height 256 where the file
// holds 0.
struct IconEntry {
  int width = 0;
  int height = 0;
  unsigned colours = 0;
  unsigned planes = 0;
  unsigned bits = 0;
  std::uint32_t bytes = 0;
  std::uint32_t offset = 0;
};

inline std::vector<IconEntry> ReadIconDirectory(const std::string& file) {
  std::vector<IconEntry> entries;
  const unsigned count = U16(file, 4);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t at = 6 + 16 * std::size_t{i};
    IconEntry e;
    e.width = U8(file, at) == 0 ? 256 : static_cast<int>(U8(file, at));
    e.height = U8(file, at + 1) == 0 ? 256 : static_cast<int>(U8(file, at + 1));
    e.colours = U8(file, at + 2);
    e.planes = U16(file, at + 4);
    e.bits = U16(file, at + 6);
    e.bytes = U32(file, at + 8);
    e.offset = U32(file, at + 12);
    entries.push_back(e);
  }
  return entries;
}

// The icon group (RT_GROUP_ICON) that the resource compiler makes of an .ico
// file: its directory with each image's offset replaced by the identifier of
// its RT_ICON resource, numbered from 1 in the file's order.
inline std::string IconGroupOf(const std::string& ico) {
  std::string group = ico.substr(0, 6);
  const unsigned count = U16(ico, 4);
  for (unsigned i = 0; i < count; ++i) {
    group += ico.substr(6 + 16 * std::size_t{i}, 12);
    AppendLittleEndian(group, i + 1, 2);
  }
  return group;
}

// A picture as 0xAARRGGBB values (alpha not premultiplied), rows top to
// bottom.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  std::uint32_t At(int x, int y) const {
    return argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
  }
  unsigned Alpha(int x, int y) const { return At(x, y) >> 24; }
};

// An icon image in bitmap form: BITMAPINFOHEADER, the palette for 4 bits a
// pixel, the colour rows and the 1-bit mask rows, bottom row first. A 4-bit
// image takes its alpha from the mask (1: transparent), a 32-bit one from its
// fourth byte.
inline Pixels DecodeIconBitmap(const std::string& image) {
  Pixels p;
  p.width = static_cast<int>(U32(image, 4));
  p.height = static_cast<int>(U32(image, 8)) / 2;
  const unsigned bits = U16(image, 14);
  const std::size_t w = static_cast<std::size_t>(p.width);
  const std::size_t h = static_cast<std::size_t>(p.height);
  const std::size_t palette = 40;
  const std::size_t colours = palette + (bits == 4 ? 64 : 0);
  const std::size_t colourRow = (w * bits + 31) / 32 * 4;
  const std::size_t mask = colours + colourRow * h;
  const std::size_t maskRow = (w + 31) / 32 * 4;
  p.argb.resize(w * h);
  for (std::size_t y = 0; y < h; ++y) {
    const std::size_t row = h - 1 - y;
    for (std::size_t x = 0; x < w; ++x) {
      const bool transparent = (U8(image, mask + row * maskRow + x / 8) >> (7 - x % 8)) & 1;
      std::uint32_t argb = 0;
      if (bits == 4) {
        const unsigned b = U8(image, colours + row * colourRow + x / 2);
        const unsigned index = x % 2 == 0 ? b >> 4 : b & 0x0F;
        const std::size_t entry = palette + 4 * index;
        argb = (transparent ? 0u : 0xFF000000u) |
               static_cast<std::uint32_t>(LittleEndian(image, entry, 3));  // blue, green, red
      } else {
        const std::size_t at = colours + row * colourRow + x * 4;
        argb = U32(image, at);  // blue, green, red, alpha
      }
      p.argb[y * w + x] = argb;
    }
  }
  return p;
}

// Whether the chunk CRCs hold, and why not.
struct PngReading {
  std::optional<Pixels> pixels;
  std::string problem;
};

inline int PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// An 8-bit RGBA, non-interlaced PNG file: every chunk's CRC checked, the image
// data inflated and unfiltered.
inline PngReading DecodePng(const std::string& png) {
  PngReading r;
  if (png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) {
    r.problem = "no PNG signature";
    return r;
  }
  std::string header;
  std::string data;
  bool ended = false;
  std::size_t at = 8;
  while (!ended) {
    if (at + 12 > png.size()) {
      r.problem = "cut short at byte " + std::to_string(at);
      return r;
    }
    const std::uint32_t length = BigEndian32(png, at);
    if (at + 12 + length > png.size()) {
      r.problem = "a chunk runs past the end at byte " + std::to_string(at);
      return r;
    }
    const std::string type = png.substr(at + 4, 4);
    const std::string body = png.substr(at + 8, length);
    const std::uint32_t crc = BigEndian32(png, at + 8 + length);
    const std::string typed = png.substr(at + 4, 4 + length);
    const auto computed = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    if (crc != computed) {
      r.problem = "wrong CRC in chunk " + type;
      return r;
    }
    if (type == "IHDR") header = body;
    if (type == "IDAT") data += body;
    if (type == "IEND") ended = true;
    at += 12 + length;
  }
  if (at != png.size()) {
    r.problem = "bytes after IEND";
    return r;
  }
  if (header.size() != 13) {
    r.problem = "no IHDR of 13 bytes";
    return r;
  }
  Pixels p;
  p.width = static_cast<int>(BigEndian32(header, 0));
  p.height = static_cast<int>(BigEndian32(header, 4));
  if (header.substr(8) != std::string("\x08\x06\x00\x00\x00", 5)) {
    r.problem = "not 8-bit RGBA, deflate, filter 0, without interlacing";
    return r;
  }
  const std::size_t stride = static_cast<std::size_t>(p.width) * 4;
  const std::size_t h = static_cast<std::size_t>(p.height);
  std::string raw((stride + 1) * h, '\0');
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                 reinterpret_cast<const Bytef*>(data.data()),
                 static_cast<uLong>(data.size())) != Z_OK ||
      rawSize != raw.size()) {
    r.problem = "the image data does not inflate to " + std::to_string(raw.size()) + " bytes";
    return r;
  }
  std::vector<unsigned char> out(stride * h);
  for (std::size_t y = 0; y < h; ++y) {
    const unsigned filter = static_cast<unsigned char>(raw[y * (stride + 1)]);
    if (filter > 4) {
      r.problem = "filter " + std::to_string(filter) + " in row " + std::to_string(y);
      return r;
    }
    for (std::size_t i = 0; i < stride; ++i) {
      const int x = static_cast<unsigned char>(raw[y * (stride + 1) + 1 + i]);
      const int a = i >= 4 ? out[y * stride + i - 4] : 0;
      const int b = y > 0 ? out[(y - 1) * stride + i] : 0;
      const int c = i >= 4 && y > 0 ? out[(y - 1) * stride + i - 4] : 0;
      const int predicted = filter == 0   ? 0
                            : filter == 1 ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                                          : PaethPredictor(a, b, c);
      out[y * stride + i] = static_cast<unsigned char>(x + predicted);
    }
  }
  p.argb.resize(static_cast<std::size_t>(p.width) * h);
  for (std::size_t i = 0; i < p.argb.size(); ++i) {
    p.argb[i] = static_cast<std::uint32_t>(out[4 * i + 3]) << 24 | out[4 * i] << 16 |
                out[4 * i + 1] << 8 | out[4 * i + 2];
  }
  r.pixels = std::move(p);
  return r;
}

}  // namespace tobrino::testing
