// How the packed frames of a data chunk become SampleBuffer values: 16-bit,
// interleaved by kept channel, a stereo pair mixed into one where asked.
// Samples wider than 16 bits are reduced to 16 bits first, so that the mix and
// everything after it see nothing but 8- and 16-bit values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tobrino {

// How each sample of the data chunk is stored, all little-endian.
enum class SampleEncoding {
  kUnsigned8,  // one byte, 0 to 255 around 128; kept as it is
  kSigned16,   // two bytes
  kSigned24,   // three bytes; the top 16 bits are kept (floor of s / 256)
  kSigned32,   // four bytes; the top 16 bits are kept (floor of s / 65536)
  kFloat32,    // IEEE single, full scale at +-1: see FloatTo16
  kFloat64,    // IEEE double, the same
};

struct SampleLayout {
  std::int64_t frames = 0;    // InputFrames
  std::int32_t channels = 0;  // in the file
  SampleEncoding encoding = SampleEncoding::kSigned16;
  int bytesPerSample = 2;  // of the encoding
  bool mix = false;        // two channels mixed into one

  std::size_t FrameBytes() const {
    return static_cast<std::size_t>(channels) * static_cast<std::size_t>(bytesPerSample);
  }
  std::size_t KeptChannels() const { return mix ? 1 : static_cast<std::size_t>(channels); }
};

// A floating-point sample as a 16-bit value: v * 32768 rounded to the nearest
// integer, a tie to the even one, then held within -32768 to 32767 (so the
// infinities end at either limit); NaN is 0. The product is taken in double,
// which holds it exactly for every float and every double that does not
// overflow.
std::int16_t FloatTo16(double v);

// True when the frames' bytes are already SampleBuffer values, so that they
// can be read straight into it.
bool DecodesInPlace(const SampleLayout& layout);

// Turns `frames` packed frames at `in` into values at `out`
// (frames * KeptChannels() of them). `in` and `out` may be the same memory
// only where DecodesInPlace, and then nothing needs doing.
void DecodeFrames(const unsigned char* in, std::size_t frames, const SampleLayout& layout,
                  std::int16_t* out);

}  // namespace tobrino
