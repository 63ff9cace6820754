// How the packed frames of a data chunk become SampleBuffer values: 16-bit
// (8-bit ones 0 to 255 in the default output), interleaved by kept channel,
// all channels mixed into one where asked. Samples of other encodings are
// reduced to 16 bits first, so that the mix and everything after it see
// nothing but 8- and 16-bit values.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tobrino {

// How each sample of the data chunk is stored, all little-endian.
enum class SampleEncoding {
  kUnsigned8,  // one byte, 0 to 255 around 128; kept as it is
  kSigned16,   // two bytes
  kSigned24,   // three bytes; the top 16 bits are kept (floor of s / 256)
  kSigned32,   // four bytes; the top 16 bits are kept (floor of s / 65536)
  kFloat32,    // IEEE single, full scale at +-1: see FloatTo16
  kFloat64,    // IEEE double, the same
  kMuLaw,      // one G.711 µ-law byte, decoded to 16 bits by the standard's table
  kALaw,       // one G.711 A-law byte, the same
};

struct SampleLayout {
  std::int64_t frames = 0;    // InputFrames
  std::int32_t channels = 0;  // in the file
  SampleEncoding encoding = SampleEncoding::kSigned16;
  int bytesPerSample = 2;  // of the encoding
  bool mix = false;        // every channel mixed into one (two channels or more)
  // 8-bit samples as the 16-bit values (b - 128) * 256, before the mix: the
  // standard output works in 16-bit steps.
  bool centred = false;

  std::size_t FrameBytes() const {
    return static_cast<std::size_t>(channels) * static_cast<std::size_t>(bytesPerSample);
  }
  std::size_t KeptChannels() const { return mix ? 1 : static_cast<std::size_t>(channels); }
  // Whether the values are 16-bit; else the bytes 0 to 255 of 8-bit samples.
  bool SixteenBit() const { return encoding != SampleEncoding::kUnsigned8 || centred; }
};

// A floating-point sample as a 16-bit value: v * 32768 rounded to the nearest
// integer, a tie to the even one, then held within -32768 to 32767 (so the
// infinities end at either limit); NaN is 0. The product is taken in double,
// which holds it exactly for every float and every double that does not
// overflow.
std::int16_t FloatTo16(double v);

// The 16-bit value of each G.711 byte, as ITU-T G.711 decodes it: the middle
// of the byte's interval, scaled to 16 bits (µ-law from 14 bits, A-law from
// 13).
//
// µ-law: the byte is sent inverted; its top bit is the polarity (1 for the
// positive half), then three bits of segment and four of step. The step's
// middle, biased by 33 in 14-bit units, doubles from segment to segment.
constexpr std::array<std::int16_t, 256> MakeMuLawDecoding() {
  std::array<std::int16_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const int u = ~byte & 0xFF;
    const int magnitude = ((((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7)) - 0x84;
    table[static_cast<std::size_t>(byte)] =
        static_cast<std::int16_t>((u & 0x80) != 0 ? -magnitude : magnitude);
  }
  return table;
}
// A-law: the even bits are sent inverted; the top bit set is the positive
// half. Segment 0 has steps of 2 from 1 (in 13-bit units), segment 1 the same
// steps from 33, and each later segment doubles segment 1.
constexpr std::array<std::int16_t, 256> MakeALawDecoding() {
  std::array<std::int16_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) {
    const int a = byte ^ 0x55;
    const int segment = (a >> 4) & 7;
    int magnitude = (a & 0x0F) << 4;
    if (segment == 0) {
      magnitude += 8;
    } else {
      magnitude = (magnitude + 0x108) << (segment - 1);
    }
    table[static_cast<std::size_t>(byte)] =
        static_cast<std::int16_t>((a & 0x80) != 0 ? magnitude : -magnitude);
  }
  return table;
}
inline constexpr std::array<std::int16_t, 256> kMuLawDecoding = MakeMuLawDecoding();
inline constexpr std::array<std::int16_t, 256> kALawDecoding = MakeALawDecoding();

// Each encoding's sample as the value that stands for it before the mix.
namespace encoded {

inline std::int32_t Le16(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

struct Unsigned8 {
  static constexpr std::size_t kBytes = 1;
  static std::int32_t Value(const unsigned char* p) { return p[0]; }
};
struct Centred8 {
  static constexpr std::size_t kBytes = 1;
  static std::int32_t Value(const unsigned char* p) { return (p[0] - 128) * 256; }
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
std::int32_t Float32Value(const unsigned char* p);
std::int32_t Float64Value(const unsigned char* p);
struct Float32 {
  static constexpr std::size_t kBytes = 4;
  static std::int32_t Value(const unsigned char* p) { return Float32Value(p); }
};
struct Float64 {
  static constexpr std::size_t kBytes = 8;
  static std::int32_t Value(const unsigned char* p) { return Float64Value(p); }
};
struct MuLaw {
  static constexpr std::size_t kBytes = 1;
  static std::int32_t Value(const unsigned char* p) { return kMuLawDecoding[p[0]]; }
};
struct ALaw {
  static constexpr std::size_t kBytes = 1;
  static std::int32_t Value(const unsigned char* p) { return kALawDecoding[p[0]]; }
};

}  // namespace encoded

// One channel's samples as the channel loop's vector kernels load them
// straight from the packed frames: 16-bit or 8-bit samples as they are, or
// the mix of two channels ((a + b) / 2, truncated toward zero), frame f's at
// base + f * frameBytes (for a mix, the frame's first sample there).
struct PackedChannel {
  enum class Kind { kSigned16, kUnsigned8, kSigned16Mix, kUnsigned8Mix };
  Kind kind;
  const unsigned char* base;
  std::int32_t frameBytes;

  bool SixteenBit() const { return kind == Kind::kSigned16 || kind == Kind::kSigned16Mix; }
};

// The encodings whose samples the kernels load themselves.
template <class Encoding>
struct PackedKindOf;
template <>
struct PackedKindOf<encoded::Signed16> {
  static constexpr PackedChannel::Kind kKept = PackedChannel::Kind::kSigned16;
  static constexpr PackedChannel::Kind kMix = PackedChannel::Kind::kSigned16Mix;
};
template <>
struct PackedKindOf<encoded::Unsigned8> {
  static constexpr PackedChannel::Kind kKept = PackedChannel::Kind::kUnsigned8;
  static constexpr PackedChannel::Kind kMix = PackedChannel::Kind::kUnsigned8Mix;
};
template <class Encoding>
concept Packable = requires {
  PackedKindOf<Encoding>::kKept;
};

// The SampleBuffer values of packed frames at `base`, by frame (counted from
// `base`) and kept channel: one encoding's samples as they are. Pair(f, c)
// gives those of frames f and f + 1 at once.
template <class Encoding>
struct KeptSamples {
  const unsigned char* base;
  std::size_t frameBytes;
  std::int32_t channels;  // kept: all of the file's
  std::int32_t operator()(std::int64_t f, std::int32_t c) const {
    return Encoding::Value(base + static_cast<std::size_t>(f) * frameBytes +
                           static_cast<std::size_t>(c) * Encoding::kBytes);
  }
  void Pair(std::int64_t f, std::int32_t c, std::int32_t& l, std::int32_t& r) const {
    l = (*this)(f, c);
    r = (*this)(f + 1, c);
  }
  PackedChannel Packed(std::int32_t c) const requires Packable<Encoding> {
    return {PackedKindOf<Encoding>::kKept, base + static_cast<std::size_t>(c) * Encoding::kBytes,
            static_cast<std::int32_t>(frameBytes)};
  }
};

// 16-bit samples of frames of at most 4 bytes: both frames from one load of
// 8 bytes (the frames' buffer has room for what it reads past the second).
template <>
inline void KeptSamples<encoded::Signed16>::Pair(std::int64_t f, std::int32_t c, std::int32_t& l,
                                                 std::int32_t& r) const {
  const unsigned char* p = base + static_cast<std::size_t>(f) * frameBytes;
  if (std::endian::native != std::endian::little || frameBytes > 4) {
    l = encoded::Le16(p + 2 * c);
    r = encoded::Le16(p + frameBytes + 2 * c);
    return;
  }
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  l = static_cast<std::int16_t>(w >> (16 * c));
  r = static_cast<std::int16_t>(w >> (8 * frameBytes + 16 * c));
}

// ... and every channel mixed into one: the sum of the frame's values divided
// by the channel count, truncated toward zero (for two channels (L + R) / 2).
// The sum stays within 32 bits: 32767 channels of at most 2^15 each.
template <class Encoding>
struct MixedSamples {
  const unsigned char* base;
  std::size_t frameBytes;
  std::int32_t channels;  // of the file
  std::int32_t operator()(std::int64_t f, std::int32_t) const {
    const unsigned char* p = base + static_cast<std::size_t>(f) * frameBytes;
    std::int32_t sum = 0;
    for (std::int32_t c = 0; c < channels; ++c) sum += Encoding::Value(p + c * Encoding::kBytes);
    return sum / channels;
  }
  void Pair(std::int64_t f, std::int32_t c, std::int32_t& l, std::int32_t& r) const {
    l = (*this)(f, c);
    r = (*this)(f + 1, c);
  }
};

// What a Pair of 8 bytes, or a vector kernel's load of two 64-byte
// registers, may read past the frames it takes.
inline constexpr std::size_t kPairSlack = 128;

// Two channels, the common mix, without the loop.
template <class Encoding>
struct MixedPairSamples {
  const unsigned char* base;
  std::size_t frameBytes;
  std::int32_t channels;
  std::int32_t operator()(std::int64_t f, std::int32_t) const {
    const unsigned char* p = base + static_cast<std::size_t>(f) * frameBytes;
    return (Encoding::Value(p) + Encoding::Value(p + Encoding::kBytes)) / 2;
  }
  void Pair(std::int64_t f, std::int32_t c, std::int32_t& l, std::int32_t& r) const {
    l = (*this)(f, c);
    r = (*this)(f + 1, c);
  }
  PackedChannel Packed(std::int32_t) const requires Packable<Encoding> {
    return {PackedKindOf<Encoding>::kMix, base, static_cast<std::int32_t>(frameBytes)};
  }
};

// 16-bit stereo: both frames, four samples, from one load of 8 bytes.
template <>
inline void MixedPairSamples<encoded::Signed16>::Pair(std::int64_t f, std::int32_t, std::int32_t& l,
                                                      std::int32_t& r) const {
  const unsigned char* p = base + static_cast<std::size_t>(f) * 4;
  if (std::endian::native != std::endian::little) {
    l = (encoded::Le16(p) + encoded::Le16(p + 2)) / 2;
    r = (encoded::Le16(p + 4) + encoded::Le16(p + 6)) / 2;
    return;
  }
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  l = (static_cast<std::int16_t>(w) + static_cast<std::int16_t>(w >> 16)) / 2;
  r = (static_cast<std::int16_t>(w >> 32) + static_cast<std::int16_t>(w >> 48)) / 2;
}

// Calls use(samples) with the accessor of the layout's values over the
// packed frames at `base`.
template <class Use>
void WithSamples(const SampleLayout& layout, const unsigned char* base, Use&& use) {
  const std::size_t frameBytes = layout.FrameBytes();
  const std::int32_t channels = layout.channels;
  auto with = [&]<class Encoding>(Encoding) {
    if (!layout.mix) {
      use(KeptSamples<Encoding>{base, frameBytes, channels});
    } else if (channels == 2) {
      use(MixedPairSamples<Encoding>{base, frameBytes, channels});
    } else {
      use(MixedSamples<Encoding>{base, frameBytes, channels});
    }
  };
  switch (layout.encoding) {
    case SampleEncoding::kUnsigned8:
      if (layout.centred) return with(encoded::Centred8{});
      return with(encoded::Unsigned8{});
    case SampleEncoding::kSigned16:
      return with(encoded::Signed16{});
    case SampleEncoding::kSigned24:
      return with(encoded::Signed24{});
    case SampleEncoding::kSigned32:
      return with(encoded::Signed32{});
    case SampleEncoding::kFloat32:
      return with(encoded::Float32{});
    case SampleEncoding::kFloat64:
      return with(encoded::Float64{});
    case SampleEncoding::kMuLaw:
      return with(encoded::MuLaw{});
    case SampleEncoding::kALaw:
      return with(encoded::ALaw{});
  }
}

}  // namespace tobrino
