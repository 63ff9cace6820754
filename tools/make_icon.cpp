// Draws the program's icon AU_ICO and writes it as an .ico file: one 32 x 32
// image in the standard 16 colours (4 bits per pixel) with a 1-bit mask.
// The picture: a loudspeaker sending out three arcs of sound.
//
//   make_icon OUTPUT.ico
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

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

Canvas Draw() {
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

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The icon image: BITMAPINFOHEADER, palette, 4-bit colour rows and 1-bit mask
// rows, both bottom row first. A transparent pixel is colour 0 with mask 1.
std::string Image(const Canvas& c) {
  std::string out;
  Put32(out, 40);         // biSize
  Put32(out, kSize);      // biWidth
  Put32(out, kSize * 2);  // biHeight: colour and mask together
  Put16(out, 1);          // biPlanes
  Put16(out, 4);          // biBitCount
  Put32(out, 0);          // biCompression: BI_RGB
  Put32(out, 512 + 128);  // biSizeImage
  Put32(out, 0);          // biXPelsPerMeter
  Put32(out, 0);          // biYPelsPerMeter
  Put32(out, 0);          // biClrUsed: all 16
  Put32(out, 0);          // biClrImportant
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.ico\n");
    return 2;
  }
  const std::string image = Image(Draw());
  std::string file;
  Put16(file, 0);                    // reserved
  Put16(file, 1);                    // type: icon
  Put16(file, 1);                    // one image
  file += static_cast<char>(kSize);  // width
  file += static_cast<char>(kSize);  // height
  file += static_cast<char>(16);     // colours
  file += '\0';                      // reserved
  Put16(file, 1);                    // planes
  Put16(file, 4);                    // bits per pixel
  Put32(file, static_cast<std::uint32_t>(image.size()));
  Put32(file, 6 + 16);  // the image follows the directory
  file += image;

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !ok) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
