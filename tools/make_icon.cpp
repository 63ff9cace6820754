// Draws the program's icon AU_ICO and writes it as an .ico file. The picture:
// a loudspeaker sending out three arcs of sound, drawn anew at every size from
// a layout made for that size, never scaled from another image.
//
// The images, in the order of the file (and so of the icon group):
//   32 x 32 in the standard 16 colours with a 1-bit mask, for old displays;
//   32 x 32, 16 x 16, 24 x 24 and 48 x 48 in 32-bit colour with alpha;
//   256 x 256 in 32-bit colour with alpha, stored as PNG.
// A 32 x 32 image comes first: a static control of style SS_ICON with
// SS_REALSIZEIMAGE (the About box) loads the icon at the size of the group's
// first entry, taking the best colour depth among the images of that size.
//
//   make_icon OUTPUT.ico
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/output.h"
#include "tools/png.h"

namespace {

using tobrino::tools::Put16;
using tobrino::tools::Put32;

// An icon image's BITMAPINFOHEADER: a square of `size` pixels whose height
// counts the colour rows and the mask rows together; `bits` per pixel, all
// colours of the palette used; `bytes` of pixel and mask rows.
void PutImageHeader(std::string& out, int size, unsigned bits, std::uint32_t bytes) {
  Put32(out, 40);                                    // biSize
  Put32(out, static_cast<std::uint32_t>(size));      // biWidth
  Put32(out, static_cast<std::uint32_t>(size * 2));  // biHeight: colour and mask together
  Put16(out, 1);                                     // biPlanes
  Put16(out, bits);                                  // biBitCount
  Put32(out, 0);                                     // biCompression: BI_RGB
  Put32(out, bytes);                                 // biSizeImage
  Put32(out, 0);                                     // biXPelsPerMeter
  Put32(out, 0);                                     // biYPelsPerMeter
  Put32(out, 0);                                     // biClrUsed: all of the palette
  Put32(out, 0);                                     // biClrImportant
}

// ---------------------------------------------------------------------------
// 32 x 32 in 16 colours

constexpr int kSize = 32;
constexpr int kTransparent = -1;

// The standard 16-colour palette, in index order, as red, green, blue.
constexpr std::uint8_t kPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
enum Colour { kBlack = 0, kNavy = 4, kTeal = 6, kSilver = 7, kGrey = 8, kBlue = 12, kWhite = 15 };

// Pixels top row first; a colour index or kTransparent.
using Canvas = std::vector<int>;

int& At(Canvas& c, int x, int y) {
  return c[static_cast<std::size_t>(y * kSize + x)];
}

// Fills the pixels inside `inside` with `fill` and those of its edge (inside,
// with a 4-neighbour outside) with `outline`.
template <typename Inside>
void Shape(Canvas& c, Inside inside, int fill, int outline) {
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (!inside(x, y)) continue;
      const bool edge =
          !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      At(c, x, y) = edge ? outline : fill;
    }
  }
}

Canvas DrawSixteenColours() {
  Canvas c(kSize * kSize, kTransparent);
  // The magnet: a box at the left, rows 11 to 20.
  Shape(
      c, [](int x, int y) { return x >= 2 && x <= 8 && y >= 11 && y <= 20; }, kGrey, kBlack);
  // The cone: widening from the box (rows 11..20 at x = 8) to rows 3..28 at x = 16.
  Shape(
      c,
      [](int x, int y) {
        if (x < 8 || x > 16) return false;
        return y >= 11 - (x - 8) && y <= 20 + (x - 8);
      },
      kSilver, kBlack);
  // A highlight along the cone's upper half.
  for (int x = 10; x <= 14; ++x) At(c, x, 15 - (x - 10)) = kWhite;
  // Three arcs of sound around the cone's mouth (13, 15.5), within 50 degrees
  // of the axis, each with a teal shadow outside it. Integer arithmetic in
  // half pixels, so that the picture is the same wherever it is drawn.
  const struct {
    int radius;  // half pixels
    int colour;
  } arcs[] = {{16, kBlue}, {25, kBlue}, {34, kNavy}};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 18; x < kSize; ++x) {
      const int dx = 2 * x + 1 - 26;
      const int dy = 2 * y + 1 - 31;
      const int dy2 = dy < 0 ? -dy : dy;
      if (100000 * dy2 > 119175 * dx) continue;  // tan 50 degrees = 1.19175
      const int r2 = dx * dx + dy * dy;
      // Half widths of 0.9 and 1.6 pixels, squared bounds in half pixels.
      for (const auto& arc : arcs) {
        const auto within = [&](int from, int to) {  // tenths of half pixels
          const int a = arc.radius * 10 + from;
          const int b = arc.radius * 10 + to;
          return 100 * r2 >= a * a && 100 * r2 <= b * b;
        };
        if (within(-18, 18)) At(c, x, y) = arc.colour;
        if (within(19, 32)) At(c, x, y) = kTeal;
      }
    }
  }
  return c;
}

// The icon image: BITMAPINFOHEADER, palette, 4-bit colour rows and 1-bit mask
// rows, both bottom row first. A transparent pixel is colour 0 with mask 1.
std::string SixteenColourImage(const Canvas& c) {
  std::string out;
  PutImageHeader(out, kSize, 4, 512 + 128);
  for (const auto& rgb : kPalette) {
    out += static_cast<char>(rgb[2]);
    out += static_cast<char>(rgb[1]);
    out += static_cast<char>(rgb[0]);
    out += '\0';
  }
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; x += 2) {
      const int a = c[static_cast<std::size_t>(y * kSize + x)];
      const int b = c[static_cast<std::size_t>(y * kSize + x + 1)];
      out += static_cast<char>(((a < 0 ? 0 : a) << 4) | (b < 0 ? 0 : b));
    }
  }
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; x += 8) {
      unsigned bits = 0;
      for (int i = 0; i < 8; ++i) {
        if (c[static_cast<std::size_t>(y * kSize + x + i)] < 0) bits |= 0x80u >> i;
      }
      out += static_cast<char>(bits);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// 32-bit colour with alpha
//
// Each pixel is the average of samples x samples points, each taking the
// colour of the front-most shape it falls in. Shapes are signed distances in
// pixels (negative inside). Only +, -, *, / and sqrt are used, which IEEE
// arithmetic rounds the same everywhere, so that the file is the same
// wherever it is drawn.

struct Point {
  double x;
  double y;
};

struct Rgb {
  int r;
  int g;
  int b;
};

// A straight (not premultiplied) colour with alpha, 0..255 each.
struct Rgba {
  int r = 0;
  int g = 0;
  int b = 0;
  int a = 0;
};

// One size's drawing: coordinates in pixels from the image's top left
// corner, pixel edges at whole numbers. The small sizes put edges on pixel
// boundaries and keep lines at least one pixel wide.
struct Layout {
  int size;
  int samples;     // per pixel side
  double outline;  // width of the dark outline of the magnet and the cone
  double axis;     // the loudspeaker's axis, a horizontal line
  double magnetLeft;
  double magnetRight;
  double magnetHalf;   // half the magnet's height
  double magnetRound;  // radius of its corners
  double throatX;      // the cone's narrow end, over the magnet's right edge
  double throatHalf;
  double mouthX;  // the cone's wide end
  double mouthHalf;
  double arcX;          // the arcs' centre on the axis
  int arcs;             // two at the smallest size, else three
  double arcRadius[3];  // inner to outer
  double arcHalfWidth;
  double rim;        // width of the light rim outside each arc; 0: none
  double highlight;  // half width of the cone's highlight; 0: none
};

constexpr Layout kLayouts[] = {
    // size, samples, outline, axis, magnet l/r/half/round, throat x/half, mouth x/half,
    // arc x, arcs, radii, half width, rim, highlight
    {16, 16, 1.0, 8.0, 1.0, 5.0, 2.0, 0.5, 4.0, 2.0, 8.0, 6.0, 6.0, 2, {5.0, 8.0}, 0.75, 0.0, 0.0},
    {24,
     16,
     1.0,
     12.0,
     1.0,
     7.0,
     3.0,
     0.75,
     6.0,
     3.0,
     12.0,
     10.0,
     9.0,
     3,
     {6.5, 10.0, 13.5},
     0.9,
     0.0,
     0.0},
    {32,
     16,
     1.0,
     16.0,
     2.0,
     9.0,
     5.0,
     1.0,
     8.0,
     5.0,
     16.0,
     13.0,
     12.0,
     3,
     {8.5, 13.0, 17.5},
     1.1,
     0.0,
     0.6},
    {48,
     12,
     1.5,
     24.0,
     3.0,
     13.5,
     7.5,
     1.5,
     12.0,
     7.5,
     24.0,
     20.0,
     18.0,
     3,
     {13.0, 19.5, 26.0},
     1.6,
     0.0,
     0.9},
    {256,
     4,
     6.0,
     128.0,
     16.0,
     72.0,
     40.0,
     8.0,
     64.0,
     40.0,
     128.0,
     106.0,
     92.0,
     3,
     {68.0, 104.0, 140.0},
     8.5,
     5.0,
     4.5},
};

// The arcs reach this far either side of the axis: 45 degrees.
constexpr double kArcCos = 0.70710678118654752;
constexpr double kArcSin = 0.70710678118654752;

constexpr Rgb kOutline{0x1C, 0x20, 0x24};
constexpr Rgb kMagnetTop{0x90, 0x98, 0xA2};
constexpr Rgb kMagnetBottom{0x40, 0x46, 0x4E};
constexpr Rgb kConeTop{0xF6, 0xF7, 0xF8};
constexpr Rgb kConeBottom{0x98, 0xA0, 0xA8};
constexpr Rgb kHighlight{0xFF, 0xFF, 0xFF};
constexpr Rgb kArcs[3] = {{0x3A, 0x8C, 0xFF}, {0x24, 0x6C, 0xEE}, {0x16, 0x4C, 0xC4}};
constexpr Rgb kRim{0x4C, 0xC8, 0xD8};

double Length(double x, double y) {
  return std::sqrt(x * x + y * y);
}

// Distance from the segment a-b.
double SegmentDistance(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  t = std::clamp(t, 0.0, 1.0);
  return Length(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double MagnetDistance(const Layout& l, Point p) {
  const double cx = (l.magnetLeft + l.magnetRight) / 2;
  const double hx = (l.magnetRight - l.magnetLeft) / 2 - l.magnetRound;
  const double hy = l.magnetHalf - l.magnetRound;
  const double qx = std::abs(p.x - cx) - hx;
  const double qy = std::abs(p.y - l.axis) - hy;
  return Length(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
         l.magnetRound;
}

// The cone, a trapezoid symmetric about the axis: the largest of the
// distances from its four sides' lines, which gives it mitred corners.
double ConeDistance(const Layout& l, Point p) {
  const double run = l.mouthX - l.throatX;
  const double rise = l.mouthHalf - l.throatHalf;
  const double slant = Length(run, rise);
  const double dy = std::abs(p.y - l.axis);
  // The slanted side through (throatX, throatHalf) and (mouthX, mouthHalf).
  const double side = ((dy - l.throatHalf) * run - (p.x - l.throatX) * rise) / slant;
  return std::max({l.throatX - p.x, p.x - l.mouthX, side});
}

// An arc of radius r around (arcX, axis), 45 degrees either side of the
// axis, with round ends.
double ArcDistance(const Layout& l, Point p, double radius, double halfWidth) {
  const double dx = p.x - l.arcX;
  const double dy = std::abs(p.y - l.axis);
  if (dx > 0 && dy * kArcCos <= dx * kArcSin) return std::abs(Length(dx, dy) - radius) - halfWidth;
  return Length(dx - radius * kArcCos, dy - radius * kArcSin) - halfWidth;
}

Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  const auto channel = [&](int u, int v) { return static_cast<int>(u + (v - u) * t + 0.5); };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// The colour at one sample point; alpha 0 or 255.
Rgba Sample(const Layout& l, Point p) {
  const auto opaque = [](Rgb c) { return Rgba{c.r, c.g, c.b, 255}; };
  // Front to back: the cone, the magnet, the arcs.
  const double cone = ConeDistance(l, p);
  if (cone <= 0) {
    if (cone > -l.outline) return opaque(kOutline);
    if (l.highlight > 0) {
      // A line along the upper side, a third of the way in.
      const double inset = l.outline + l.highlight * 2;
      const double run = l.mouthX - l.throatX;
      const Point from{l.throatX + run * 0.3,
                       l.axis - l.throatHalf - (l.mouthHalf - l.throatHalf) * 0.3 + inset};
      const Point to{l.throatX + run * 0.8,
                     l.axis - l.throatHalf - (l.mouthHalf - l.throatHalf) * 0.8 + inset};
      if (SegmentDistance(p, from, to) <= l.highlight) return opaque(kHighlight);
    }
    const double t = (p.y - (l.axis - l.mouthHalf)) / (2 * l.mouthHalf);
    return opaque(Mix(kConeTop, kConeBottom, t));
  }
  const double magnet = MagnetDistance(l, p);
  if (magnet <= 0) {
    if (magnet > -l.outline) return opaque(kOutline);
    const double t = (p.y - (l.axis - l.magnetHalf)) / (2 * l.magnetHalf);
    return opaque(Mix(kMagnetTop, kMagnetBottom, t));
  }
  for (int i = 0; i < l.arcs; ++i) {
    if (ArcDistance(l, p, l.arcRadius[i], l.arcHalfWidth) <= 0) return opaque(kArcs[i]);
    if (l.rim > 0 &&
        ArcDistance(l, p, l.arcRadius[i] + l.arcHalfWidth + l.rim / 2, l.rim / 2) <= 0) {
      return opaque(kRim);
    }
  }
  return {};
}

// The picture, rows top to bottom.
std::vector<Rgba> Render(const Layout& l) {
  std::vector<Rgba> pixels;
  const int n = l.samples;
  for (int y = 0; y < l.size; ++y) {
    for (int x = 0; x < l.size; ++x) {
      long r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          const Point p{x + (sx + 0.5) / n, y + (sy + 0.5) / n};
          const Rgba s = Sample(l, p);
          r += s.r * s.a;
          g += s.g * s.a;
          b += s.b * s.a;
          a += s.a;
        }
      }
      Rgba out;
      const long count = static_cast<long>(n) * n;
      out.a = static_cast<int>((a + count / 2) / count);
      if (out.a > 0) {
        out.r = static_cast<int>((r + a / 2) / a);
        out.g = static_cast<int>((g + a / 2) / a);
        out.b = static_cast<int>((b + a / 2) / a);
      }
      pixels.push_back(out);
    }
  }
  return pixels;
}

// The icon image in 32-bit colour: BITMAPINFOHEADER, then blue, green, red
// and alpha rows and the 1-bit mask rows (padded to 32 bits), both bottom row
// first. The mask marks the fully transparent pixels, for whoever ignores
// the alpha.
std::string AlphaImage(int size, const std::vector<Rgba>& pixels) {
  const int maskRow = (size + 31) / 32 * 4;
  std::string out;
  PutImageHeader(out, size, 32, static_cast<std::uint32_t>(size * size * 4 + maskRow * size));
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const Rgba& p = pixels[static_cast<std::size_t>(y * size + x)];
      out += static_cast<char>(p.b);
      out += static_cast<char>(p.g);
      out += static_cast<char>(p.r);
      out += static_cast<char>(p.a);
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::string row(static_cast<std::size_t>(maskRow), '\0');
    for (int x = 0; x < size; ++x) {
      if (pixels[static_cast<std::size_t>(y * size + x)].a == 0) {
        row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80u >> (x % 8));
      }
    }
    out += row;
  }
  return out;
}

std::string PngImage(int size, const std::vector<Rgba>& pixels) {
  std::string rgba;
  for (const Rgba& p : pixels) {
    rgba += static_cast<char>(p.r);
    rgba += static_cast<char>(p.g);
    rgba += static_cast<char>(p.b);
    rgba += static_cast<char>(p.a);
  }
  return tobrino::png::EncodeRgba(size, size, rgba);
}

const Layout& LayoutOf(int size) {
  for (const Layout& l : kLayouts) {
    if (l.size == size) return l;
  }
  std::abort();
}

struct Entry {
  int size;
  int colours;  // 16, or 0 for more than 256
  int bits;
  std::string image;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.ico\n");
    return 2;
  }
  std::vector<Entry> entries;
  entries.push_back({kSize, 16, 4, SixteenColourImage(DrawSixteenColours())});
  for (const int size : {32, 16, 24, 48}) {
    entries.push_back({size, 0, 32, AlphaImage(size, Render(LayoutOf(size)))});
  }
  entries.push_back({256, 0, 32, PngImage(256, Render(LayoutOf(256)))});

  std::string file;
  Put16(file, 0);  // reserved
  Put16(file, 1);  // type: icon
  Put16(file, static_cast<unsigned>(entries.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
  for (const Entry& e : entries) {
    file += static_cast<char>(e.size & 0xFF);  // width; 0 stands for 256
    file += static_cast<char>(e.size & 0xFF);  // height
    file += static_cast<char>(e.colours);
    file += '\0';    // reserved
    Put16(file, 1);  // planes
    Put16(file, static_cast<unsigned>(e.bits));
    Put32(file, static_cast<std::uint32_t>(e.image.size()));
    Put32(file, offset);
    offset += static_cast<std::uint32_t>(e.image.size());
  }
  for (const Entry& e : entries) file += e.image;
  return tobrino::tools::WriteWholeFile(argv[1], file) ? 0 : 1;
}
