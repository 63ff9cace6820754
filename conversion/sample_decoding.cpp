#include "conversion/sample_decoding.h"

#include <bit>

namespace tobrino {

namespace {

std::int16_t Le16(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}
std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
std::uint64_t Le64(const unsigned char* p) {
  return std::uint64_t{Le32(p)} | std::uint64_t{Le32(p + 4)} << 32;
}

// Each encoding's sample as the value that stands for it before the mix.
struct Unsigned8 {
  static constexpr std::size_t kBytes = 1;
  static std::int32_t Value(const unsigned char* p) { return p[0]; }
};
struct Signed16 {
  static constexpr std::size_t kBytes = 2;
  static std::int32_t Value(const unsigned char* p) { return Le16(p); }
};
// An arithmetic shift right by 8 or 16 keeps the two top bytes: they are the
// 16-bit value, read as such.
struct Signed24 {
  static constexpr std::size_t kBytes = 3;
  static std::int32_t Value(const unsigned char* p) { return Le16(p + 1); }
};
struct Signed32 {
  static constexpr std::size_t kBytes = 4;
  static std::int32_t Value(const unsigned char* p) { return Le16(p + 2); }
};
struct Float32 {
  static constexpr std::size_t kBytes = 4;
  static std::int32_t Value(const unsigned char* p) {
    return FloatTo16(std::bit_cast<float>(Le32(p)));
  }
};
struct Float64 {
  static constexpr std::size_t kBytes = 8;
  static std::int32_t Value(const unsigned char* p) {
    return FloatTo16(std::bit_cast<double>(Le64(p)));
  }
};

template <class Sample>
void Decode(const unsigned char* in, std::size_t frames, const SampleLayout& layout,
            std::int16_t* out) {
  constexpr std::size_t b = Sample::kBytes;
  if (layout.mix) {
    // The two values added as 32-bit integers and halved toward zero.
    for (std::size_t f = 0; f < frames; ++f) {
      out[f] = static_cast<std::int16_t>(
          (Sample::Value(in + 2 * b * f) + Sample::Value(in + 2 * b * f + b)) / 2);
    }
  } else {
    const std::size_t values = frames * static_cast<std::size_t>(layout.channels);
    for (std::size_t x = 0; x < values; ++x) {
      out[x] = static_cast<std::int16_t>(Sample::Value(in + b * x));
    }
  }
}

}  // namespace

std::int16_t FloatTo16(double v) {
  const double scaled = v * 32768.0;
  if (scaled != scaled) return 0;  // NaN
  if (scaled <= -32768.0) return -32768;
  if (scaled >= 32767.0) return 32767;
  // Within the range, adding and taking away 1.5 * 2^52 leaves the nearest
  // integer, a tie going to the even one, as the default rounding does.
  constexpr double kRounder = 6755399441055744.0;
  return static_cast<std::int16_t>((scaled + kRounder) - kRounder);
}

bool DecodesInPlace(const SampleLayout& layout) {
  return layout.encoding == SampleEncoding::kSigned16 && !layout.mix &&
         std::endian::native == std::endian::little;
}

void DecodeFrames(const unsigned char* in, std::size_t frames, const SampleLayout& layout,
                  std::int16_t* out) {
  if (DecodesInPlace(layout)) return;
  switch (layout.encoding) {
    case SampleEncoding::kUnsigned8:
      return Decode<Unsigned8>(in, frames, layout, out);
    case SampleEncoding::kSigned16:
      return Decode<Signed16>(in, frames, layout, out);
    case SampleEncoding::kSigned24:
      return Decode<Signed24>(in, frames, layout, out);
    case SampleEncoding::kSigned32:
      return Decode<Signed32>(in, frames, layout, out);
    case SampleEncoding::kFloat32:
      return Decode<Float32>(in, frames, layout, out);
    case SampleEncoding::kFloat64:
      return Decode<Float64>(in, frames, layout, out);
  }
}

}  // namespace tobrino
