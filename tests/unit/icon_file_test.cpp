// resources/au.ico: 32 x 32 in the standard 16 colours with a mask, then 32,
// 16, 24 and 48 pixels in 32-bit colour with alpha and 256 pixels as PNG,
// every one the same loudspeaker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/icon_reading.h"

namespace tobrino::testing {
namespace {

const std::string kIcon = ReadFile(TOBRINO_SOURCE_DIR "/resources/au.ico");

struct Expected {
  int size;
  unsigned colours;
  unsigned bits;
  std::uint32_t bytes;  // 0: a PNG image, of whatever size it compresses to
};
// Bitmaps: 40 header bytes, the colours (with a 64-byte palette at 4 bits a
// pixel) and the mask, rows padded to 32 bits.
constexpr Expected kImages[] = {
    {32, 16, 4, 40 + 64 + 512 + 128}, {32, 0, 32, 40 + 4096 + 128}, {16, 0, 32, 40 + 1024 + 64},
    {24, 0, 32, 40 + 2304 + 96},      {48, 0, 32, 40 + 9216 + 384}, {256, 0, 32, 0},
};
constexpr std::size_t kSixteenColours = 0;  // the entry of the 16-colour image
constexpr std::size_t kPng = 5;

std::string ImageBytes(const IconEntry& e) {
  return kIcon.substr(e.offset, e.bytes);
}

Pixels Decode(std::size_t i) {
  const IconEntry e = ReadIconDirectory(kIcon).at(i);
  if (i != kPng) return DecodeIconBitmap(ImageBytes(e));
  PngReading png = DecodePng(ImageBytes(e));
  EXPECT_TRUE(png.pixels.has_value()) << png.problem;
  return png.pixels.value_or(Pixels{});
}

TEST(IconFile, TheDirectory) {
  ASSERT_GE(kIcon.size(), 6u + 16u * std::size(kImages));
  EXPECT_EQ(U16(kIcon, 0), 0u) << "reserved";
  EXPECT_EQ(U16(kIcon, 2), 1u) << "type: icon";
  ASSERT_EQ(U16(kIcon, 4), std::size(kImages)) << "images";
  const std::vector<IconEntry> entries = ReadIconDirectory(kIcon);
  std::uint32_t next = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IconEntry& e = entries[i];
    const Expected& x = kImages[i];
    const std::size_t at = 6 + 16 * i;
    EXPECT_EQ(e.width, x.size) << "entry " << i;
    EXPECT_EQ(e.height, x.size) << "entry " << i;
    // 256 is written as 0 in the byte-sized fields.
    EXPECT_EQ(U8(kIcon, at), x.size == 256 ? 0u : static_cast<unsigned>(x.size)) << "entry " << i;
    EXPECT_EQ(e.colours, x.colours) << "entry " << i;
    EXPECT_EQ(U8(kIcon, at + 3), 0u) << "entry " << i << ": reserved";
    EXPECT_EQ(e.planes, 1u) << "entry " << i;
    EXPECT_EQ(e.bits, x.bits) << "entry " << i;
    if (x.bytes != 0) {
      EXPECT_EQ(e.bytes, x.bytes) << "entry " << i;
    }
    EXPECT_EQ(e.offset, next) << "entry " << i << ": follows the one before";
    next = e.offset + e.bytes;
  }
  EXPECT_EQ(kIcon.size(), next) << "nothing follows the last image";
  EXPECT_EQ(kIcon.compare(entries.at(kPng).offset, 8, "\x89PNG\r\n\x1A\n"), 0)
      << "the 256-pixel image is a PNG";
  EXPECT_LT(entries.at(kPng).bytes, 64u * 1024) << "the PNG is compressed";
}

TEST(IconFile, DirectoryAndHeaderFields) {
  const std::size_t base = ReadIconDirectory(kIcon).at(kSixteenColours).offset;
  const struct {
    const char* field;
    std::size_t at;
    int bytes;
    std::uint32_t value;
  } fields[] = {
      {"biSize", 0, 4, 40},
      {"biWidth", 4, 4, 32},
      {"biHeight: colour and mask", 8, 4, 64},
      {"biPlanes", 12, 2, 1},
      {"biBitCount", 14, 2, 4},
      {"biCompression", 16, 4, 0},
      {"biSizeImage", 20, 4, 640},
      {"biClrUsed", 32, 4, 0},
      {"biClrImportant", 36, 4, 0},
  };
  for (const auto& f : fields) {
    const std::uint32_t v = f.bytes == 2 ? U16(kIcon, base + f.at) : U32(kIcon, base + f.at);
    EXPECT_EQ(v, f.value) << f.field;
  }
}

TEST(IconFile, TheStandardSixteenColours) {
  const std::size_t base = ReadIconDirectory(kIcon).at(kSixteenColours).offset;
  const std::uint32_t rgb[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                 0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) {
    const std::size_t at = base + 40 + 4 * static_cast<std::size_t>(i);  // blue, green, red, 0
    const auto got = static_cast<std::uint32_t>(LittleEndian(kIcon, at, 3));
    EXPECT_EQ(got, rgb[i]) << "colour " << i;
    EXPECT_EQ(U8(kIcon, at + 3), 0u) << "colour " << i;
  }
}

TEST(IconFile, APictureWithATransparentBackground) {
  const std::size_t base = ReadIconDirectory(kIcon).at(kSixteenColours).offset;
  const std::size_t colours = base + 40 + 64;  // 16 bytes a row, bottom row first
  const std::size_t mask = colours + 512;      // 4 bytes a row, bottom row first
  auto colour = [&](int x, int y) {
    const unsigned b = U8(kIcon, colours + static_cast<std::size_t>((31 - y) * 16 + x / 2));
    return x % 2 == 0 ? b >> 4 : b & 0x0F;
  };
  auto transparent = [&](int x, int y) {
    return (U8(kIcon, mask + static_cast<std::size_t>((31 - y) * 4 + x / 8)) >> (7 - x % 8)) & 1;
  };
  int opaque = 0;
  std::set<unsigned> used;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (transparent(x, y)) {
        // Mask 1 with a colour other than black would invert the screen there.
        EXPECT_EQ(colour(x, y), 0u) << x << "," << y;
      } else {
        ++opaque;
        used.insert(colour(x, y));
      }
    }
  }
  for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
    EXPECT_TRUE(transparent(x, y)) << "corner " << x << "," << y;
  }
  EXPECT_GT(opaque, 256);
  EXPECT_LT(opaque, 1024);
  EXPECT_GE(used.size(), 4u);
}

// The 32-bit bitmaps: their headers, and a mask that marks exactly the
// pixels of alpha 0 (for whoever draws without the alpha).
TEST(IconFile, AlphaBitmapsWithAMatchingMask) {
  const std::vector<IconEntry> entries = ReadIconDirectory(kIcon);
  for (std::size_t i = 1; i < kPng; ++i) {
    const IconEntry& e = entries.at(i);
    const std::string image = ImageBytes(e);
    const auto size = static_cast<std::uint32_t>(kImages[i].size);
    const std::uint32_t maskRow = (size + 31) / 32 * 4;
    const struct {
      const char* field;
      std::size_t at;
      std::uint32_t value;
    } fields[] = {
        {"biSize", 0, 40},
        {"biWidth", 4, size},
        {"biHeight", 8, 2 * size},
        {"biCompression", 16, 0},
        {"biSizeImage", 20, size * size * 4 + maskRow * size},
    };
    for (const auto& f : fields) {
      EXPECT_EQ(U32(image, f.at), f.value) << size << " pixels: " << f.field;
    }
    EXPECT_EQ(U16(image, 12), 1u) << size << " pixels: biPlanes";
    EXPECT_EQ(U16(image, 14), 32u) << size << " pixels: biBitCount";

    const Pixels p = DecodeIconBitmap(image);
    const std::size_t mask = 40 + std::size_t{size} * size * 4;
    int mismatches = 0;
    for (std::uint32_t y = 0; y < size; ++y) {
      for (std::uint32_t x = 0; x < size; ++x) {
        const bool bit = (U8(image, mask + (size - 1 - y) * maskRow + x / 8) >> (7 - x % 8)) & 1;
        mismatches += bit != (p.Alpha(static_cast<int>(x), static_cast<int>(y)) == 0);
      }
    }
    EXPECT_EQ(mismatches, 0) << size << " pixels: mask bits that disagree with the alpha";
  }
}

TEST(IconFile, ThePngImageIs256PixelsRgba) {
  const IconEntry e = ReadIconDirectory(kIcon).at(kPng);
  const PngReading png = DecodePng(ImageBytes(e));
  ASSERT_TRUE(png.pixels.has_value()) << png.problem;
  EXPECT_EQ(png.pixels->width, 256);
  EXPECT_EQ(png.pixels->height, 256);
}

// Each picture in an 8 x 8 grid of cells: the share of opaque area per cell.
std::vector<double> Coverage(const Pixels& p) {
  std::vector<double> cells(64, 0.0);
  const int cell = p.width / 8;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      cells[static_cast<std::size_t>((y / cell) * 8 + x / cell)] += p.Alpha(x, y) / 255.0;
    }
  }
  for (double& c : cells) c /= cell * cell;
  return cells;
}

struct Mean {
  double red = 0, green = 0, blue = 0, light = 0;
};
// The mean colour of the opaque pixels in the rectangle of fractions
// [x0, x1) x [y0, y1) of the picture, each weighted by its alpha; only pixels
// at least `minLight` light (the mean of red, green and blue) count.
Mean MeanColour(const Pixels& p, double x0, double x1, double y0, double y1, int minLight = 0) {
  Mean m;
  double weight = 0;
  for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y) {
    for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) {
      const std::uint32_t c = p.At(x, y);
      if ((((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) < 3u * minLight) continue;
      const double a = (c >> 24) / 255.0;
      m.red += a * ((c >> 16) & 0xFF);
      m.green += a * ((c >> 8) & 0xFF);
      m.blue += a * (c & 0xFF);
      weight += a;
    }
  }
  if (weight > 0) {
    m.red /= weight;
    m.green /= weight;
    m.blue /= weight;
  }
  m.light = (m.red + m.green + m.blue) / 3;
  return m;
}

// Every image is the same loudspeaker the right way round: its outline
// matches the 256-pixel one's cell by cell, the arcs at the right are blue,
// the loudspeaker at the left is grey, lit from above, and the corners are
// clear. A row order turned round, a mirrored image or red and blue swapped
// fail here.
TEST(IconFile, EveryImageShowsTheSamePicture) {
  const std::vector<double> reference = Coverage(Decode(kPng));
  for (std::size_t i = 0; i < std::size(kImages); ++i) {
    const int size = kImages[i].size;
    const std::string what = std::to_string(size) + " pixels, " + std::to_string(kImages[i].bits) +
                             " bits (entry " + std::to_string(i) + ")";
    const Pixels p = Decode(i);
    ASSERT_EQ(p.width, size) << what;
    ASSERT_EQ(p.height, size) << what;
    for (const auto& [x, y] :
         {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
      EXPECT_EQ(p.Alpha(x, y), 0u) << what << ": corner " << x << "," << y;
    }
    const std::vector<double> cells = Coverage(p);
    double worst = 0;
    double total = 0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      worst = std::max(worst, std::abs(cells[c] - reference[c]));
      total += cells[c];
    }
    EXPECT_LT(worst, 0.45) << what << ": the largest difference of a cell from the 256-pixel image";
    EXPECT_GT(total / 64, 0.25) << what << ": share of opaque area";
    EXPECT_LT(total / 64, 0.65) << what << ": share of opaque area";

    const Mean arcs = MeanColour(p, 0.62, 1.0, 0.0, 1.0);
    EXPECT_GT(arcs.blue, arcs.red + 80) << what << ": the arcs are blue";
    const Mean speaker = MeanColour(p, 0.0, 0.5, 0.0, 1.0);
    EXPECT_LT(std::abs(speaker.red - speaker.blue), 40) << what << ": the loudspeaker is grey";
    // The cone's face, without its dark outline.
    const Mean upper = MeanColour(p, 0.3, 0.5, 0.0, 0.5, 120);
    const Mean lower = MeanColour(p, 0.3, 0.5, 0.5, 1.0, 120);
    EXPECT_GT(upper.light, lower.light + 3) << what << ": the cone is lit from above";
  }
}

// The 32-bit images are smoothed: their edges hold partly transparent pixels.
TEST(IconFile, AlphaImagesHaveSmoothEdges) {
  for (std::size_t i = 1; i < std::size(kImages); ++i) {
    const Pixels p = Decode(i);
    int partial = 0;
    for (const std::uint32_t c : p.argb) partial += (c >> 24) > 0 && (c >> 24) < 255;
    EXPECT_GT(partial, p.width) << kImages[i].size << " pixels: partly transparent pixels";
  }
}

}  // namespace
}  // namespace tobrino::testing
