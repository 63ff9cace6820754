// The conversion written out the plain way, one step of the rule at a time:
// what the fast code must equal. One copy for every test and the fuzzer.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/compander.h"
#include "conversion/low_pass.h"
#include "conversion/refusal.h"
#include "tests/support/byte_fields.h"

namespace tobrino::testing {

// OutputFrames: 1 - trunc((n / rate) * -8000.0).
inline std::int64_t PlainOutputFrames(std::int32_t n, std::int32_t rate) {
  return 1 - static_cast<std::int64_t>((static_cast<double>(n) / rate) * -8000.0);
}

// Channel `channel` of `withCopy` (n + 1 interleaved frames of `ch` channels)
// converted input frame by input frame with the formula compander into `out`
// (outputFrames * ch bytes). With `stored`, how many outputs of the channel
// had been stored after each input frame is appended to it.
inline void PlainChannel(const std::vector<std::int16_t>& withCopy, std::int32_t n, std::int32_t ch,
                         std::int32_t channel, std::int32_t rate, bool sixteen,
                         std::int64_t outputFrames, std::vector<std::uint8_t>& out,
                         std::vector<std::int64_t>* stored = nullptr) {
  std::int64_t j = 0;
  std::int64_t count = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    std::int64_t m = static_cast<std::int64_t>((8000.0 / rate) * static_cast<double>(k + 1));
    // At the last input frame the outputs run on to the last output frame.
    if (k == n - 1 && m < outputFrames - 1) m = outputFrames - 1;
    if (m >= j) {
      const double l = withCopy[static_cast<std::size_t>(k * ch + channel)];
      const double d = withCopy[static_cast<std::size_t>((k + 1) * ch + channel)] - l;
      for (std::int64_t x = j; x <= m; ++x) {
        const double pos = (static_cast<double>(x) / 8000.0) * rate;
        double v = ((pos - k) * d) + l;
        if (sixteen) v = (v * 0.00390625) + 128.0;
        if (x < outputFrames) {
          out[static_cast<std::size_t>(x * ch + channel)] = CompandDirect(v);
          ++count;
        }
      }
      j = m + 1;
    }
    if (stored != nullptr) stored->push_back(count);
  }
}

// Every channel, as OutputBuffer holds them.
inline std::vector<std::uint8_t> PlainOutput(const std::vector<std::int16_t>& withCopy,
                                             std::int32_t n, std::int32_t ch, std::int32_t rate,
                                             bool sixteen) {
  const std::int64_t outputFrames = PlainOutputFrames(n, rate);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(outputFrames * ch), 0);
  for (std::int32_t i = 0; i < ch; ++i)
    PlainChannel(withCopy, n, ch, i, rate, sixteen, outputFrames, out);
  return out;
}

// G.711 µ-law from the standard's table rather than from bit tricks. The
// 16-bit sample is taken as 14 bits (the two lowest dropped); a negative
// one's magnitude is that of its one's complement (-1 gives 0, -4 gives 0,
// -5 gives 1), so that the two polarities mirror each other. The magnitude
// falls into one of eight segments, each twice as wide as the one before,
// and into one of sixteen equal intervals inside it; the first interval of
// all is one value wide, the others of segment 0 two. Magnitudes from 8159
// on are clipped to the last interval. The character is the polarity bit (1
// for a negative sample), three bits of segment and four of interval, and it
// is sent with every bit inverted.
inline std::uint8_t TableMuLaw(std::int16_t sample) {
  // The first magnitude of each segment, then the end of the range: with
  // the bias 33 added they are the powers of two from 32 to 8192.
  static constexpr int kSegmentStart[9] = {0, 31, 95, 223, 479, 991, 2015, 4063, 8159};
  const bool negative = sample < 0;
  const int magnitude = (negative ? -(sample + 1) : sample) / 4;
  int segment = 0;
  int interval = 15;
  if (magnitude < kSegmentStart[8]) {
    while (magnitude >= kSegmentStart[segment + 1]) ++segment;
    const int width = 2 << segment;  // 2, 4, ... 256
    // Segment 0 starts with its one-value interval: counted as if it began at -1.
    const int from = segment == 0 ? -1 : kSegmentStart[segment];
    interval = (magnitude - from) / width;
  } else {
    segment = 7;
  }
  const int character = (negative ? 0x80 : 0x00) | (segment << 4) | interval;
  return static_cast<std::uint8_t>(~character & 0xFF);
}

// The 16-bit value a player gives back for a µ-law byte: the middle of the
// byte's interval (in 14 bits: the biased interval centre, less the bias),
// times 4, with the byte's polarity.
inline int TableMuLawDecoded(std::uint8_t byte) {
  const int character = ~byte & 0xFF;
  const int segment = (character >> 4) & 7;
  const int interval = character & 15;
  const int magnitude = ((2 * interval + 33) << segment) - 33;
  return (character & 0x80) != 0 ? -4 * magnitude : 4 * magnitude;
}

// The 16-bit value a player gives back for an A-law byte, by the standard's
// table: the byte is sent with its even bits inverted; then the polarity bit
// (1 for the positive half), three bits of segment and four of interval. The
// 12-bit magnitudes run from 0 in segment 0 and from 32 * 2^(s - 1) in
// segment s, in intervals of 2 in segments 0 and 1 and of 2^s above; the
// value is the interval's middle, times 8 for 16 bits.
inline int TableALawDecoded(std::uint8_t byte) {
  const int code = byte ^ 0x55;
  const int segment = (code >> 4) & 7;
  const int interval = code & 15;
  const int start = segment == 0 ? 0 : 32 << (segment - 1);
  const int width = segment <= 1 ? 2 : 1 << segment;
  const int magnitude = start + interval * width + width / 2;
  return (code & 0x80) != 0 ? 8 * magnitude : -8 * magnitude;
}

// The standard output of channel `channel`, output by output, the plain way:
// each output x lies at x * rate / lowPass.denominator() of the filter's
// frames; its taps are the frames from its frame w less lowPass.before() on;
// eight lanes of single-precision products and sums, tap t in lane t % 8, in
// order, then the lanes summed in their fixed tree; the sum rounded half to
// even, clamped to 16 bits, and coded by TableMuLaw. The filter's frames are
// the linear samples (frames outside the input taken as the first or the
// last), or with the rate halved, the half-band filter's value at each
// second input frame: the centre's product, then each pair's sum weighed and
// added, nearest pair first. The coefficients are the filter's own. Where
// an output has a run of at least lowPass.edgeTaps() taps over frames that
// all stand for the first frame (or the last), the run's taps up to the
// last multiple of 8 counted from the output's first tap (from its last tap
// at the end) are left out of the lanes; their coefficients are summed in
// double in order, rounded to single, times that frame's value, and added
// to the lanes' sum: the first run's product, then the last's.
// At 8000 Hz no filter at all: output x is sample x coded, or, given the
// input's own µ-law bytes, that byte.
inline void PlainStandardChannel(const std::vector<std::int16_t>& withCopy, std::int64_t n,
                                 std::int32_t ch, std::int32_t channel, std::int32_t rate,
                                 bool sixteen, const LowPass& lowPass, std::int64_t outputFrames,
                                 std::vector<std::uint8_t>& out,
                                 const std::uint8_t* muLaw = nullptr) {
  auto linear = [&](std::int64_t k) {
    const std::int64_t f = std::clamp<std::int64_t>(k, 0, n - 1);
    const int value = withCopy[static_cast<std::size_t>(f * ch + channel)];
    return static_cast<float>(sixteen ? value : (value - 128) * 256);
  };
  if (rate == 8000) {
    for (std::int64_t x = 0; x < outputFrames; ++x) {
      const auto at = static_cast<std::size_t>(x * ch + channel);
      out[at] = muLaw != nullptr ? muLaw[at] : TableMuLaw(static_cast<std::int16_t>(linear(x)));
    }
    return;
  }
  auto frame = [&](std::int64_t m) {
    if (lowPass.halvings() == 0) return linear(m);
    const float* w = lowPass.halfBand();
    float v = w[0] * linear(2 * m);
    for (int j = 1; j <= kHalfBandPairs; ++j) {
      v = v + w[j] * (linear(2 * m - (2 * j - 1)) + linear(2 * m + (2 * j - 1)));
    }
    return v;
  };
  const std::int64_t taps = lowPass.taps();
  const std::int64_t denominator = lowPass.denominator();
  // Every frame the outputs reach, worked out once.
  const std::int64_t first = -lowPass.before();
  const std::int64_t last = (outputFrames - 1) * rate / denominator - lowPass.before() + taps;
  std::vector<float> frames;
  for (std::int64_t m = first; m < last; ++m) frames.push_back(frame(m));
  std::vector<float> scratch(static_cast<std::size_t>(taps));
  // The filter's frames before headEdge are those whose every input frame
  // lies before frame 0; those from tailEdge on, after the last.
  const bool halved = lowPass.halvings() > 0;
  const std::int64_t headEdge = halved ? -(kHalfBandPairs - 1) : 0;
  const std::int64_t tailEdge = halved ? (n + 2 * kHalfBandPairs - 1) / 2 : n;
  for (std::int64_t x = 0; x < outputFrames; ++x) {
    const std::int64_t w = x * rate / denominator;
    const std::int64_t part = x * rate % denominator;
    const float* c = lowPass.Coefficients(part, lowPass.RowSum(part), 0, taps, scratch.data());
    const std::int64_t start = w - lowPass.before();
    const std::int64_t headRun = std::clamp<std::int64_t>(headEdge - start, 0, taps);
    const std::int64_t tailRun = std::clamp<std::int64_t>(start + taps - tailEdge, 0, taps);
    const bool head = headRun >= lowPass.edgeTaps();
    const bool tail = tailRun >= lowPass.edgeTaps();
    const std::int64_t inner0 = head ? headRun / 8 * 8 : 0;
    const std::int64_t inner1 = tail ? (taps - tailRun + 7) / 8 * 8 : taps;
    double headWeight = 0.0, tailWeight = 0.0;
    float lanes[8] = {};
    for (std::int64_t t = 0; t < taps; ++t) {
      if (t < inner0) {
        headWeight = headWeight + c[t];
        continue;
      }
      if (t >= inner1) {
        tailWeight = tailWeight + c[t];
        continue;
      }
      const float product = c[t] * frames[static_cast<std::size_t>(start + t - first)];
      lanes[t % 8] = lanes[t % 8] + product;
    }
    float sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
                ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    if (head) sum = sum + static_cast<float>(headWeight) * frame(headEdge - 1);
    if (tail) sum = sum + static_cast<float>(tailWeight) * frame(tailEdge);
    const double clamped = std::clamp(static_cast<double>(sum), -32768.0, 32767.0);
    const auto sample = static_cast<std::int16_t>(std::nearbyint(clamped));
    out[static_cast<std::size_t>(x * ch + channel)] = TableMuLaw(sample);
  }
}

// The standard output's frames: every x whose position x * rate / 8000 lies
// before the input's end, frame n.
inline std::int64_t PlainStandardOutputFrames(std::int64_t n, std::int32_t rate) {
  std::int64_t x = n * 8000 / rate;
  if (x * rate < n * 8000) ++x;
  return x;
}

inline std::vector<std::uint8_t> PlainStandardOutput(const std::vector<std::int16_t>& withCopy,
                                                     std::int64_t n, std::int32_t ch,
                                                     std::int32_t rate, bool sixteen,
                                                     const LowPass& lowPass,
                                                     const std::uint8_t* muLaw = nullptr) {
  const std::int64_t outputFrames = PlainStandardOutputFrames(n, rate);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(outputFrames * ch), 0);
  for (std::int32_t i = 0; i < ch; ++i) {
    PlainStandardChannel(withCopy, n, ch, i, rate, sixteen, lowPass, outputFrames, out, muLaw);
  }
  return out;
}

// A floating-point sample times 32768, as a 16-bit value: NaN is 0, what lies
// beyond -32768 or 32767 is that limit, and the rest goes to the nearest
// integer, a tie to the even one.
inline int PlainRound(double v) {
  if (std::isnan(v)) return 0;
  if (v < -32768.0) return -32768;
  if (v > 32767.0) return 32767;
  double whole = std::floor(v);
  const double part = v - whole;
  if (part > 0.5 || (part == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<int>(whole);
}

// s / d rounded toward minus infinity.
inline std::int64_t PlainFloorDivide(std::int64_t s, std::int64_t d) {
  std::int64_t q = s / d;
  if (s % d != 0 && s < 0) --q;
  return q;
}

// SampleBuffer for `frames` packed frames of `channels` samples of `bits` in
// `data` (8, 16, 24 or 32 bits of integer, or with `floating` 32 or 64 bits
// of IEEE float, or with `g711` 6 or 7 A-law or µ-law bytes), of which only
// the first `present` bytes arrived (the rest reads as zero), with every
// channel mixed into one when `mix` (their sum over their count, truncated
// toward zero); then the copied last frame. Samples wider than 16 bits are
// brought to 16 bits first: integers divided by 256 or 65536 rounding down,
// floats by PlainRound(f * 32768), G.711 bytes by the standard's tables;
// with `centred` 8-bit samples b become (b - 128) * 256, before the mix.
inline std::vector<std::int16_t> PlainSamples(const unsigned char* data, std::size_t present,
                                              std::size_t frames, int channels, int bits, bool mix,
                                              bool floating = false, bool centred = false,
                                              int g711 = 0) {
  auto byteAt = [&](std::size_t i) -> std::uint64_t { return i < present ? data[i] : 0; };
  const std::size_t width = static_cast<std::size_t>(bits / 8);
  auto sample = [&](std::size_t index) -> int {
    std::uint64_t u = 0;
    for (std::size_t i = 0; i < width; ++i) u |= byteAt(width * index + i) << (8 * i);
    const auto s = static_cast<std::int64_t>(u);
    if (floating && bits == 32) {
      return PlainRound(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(u))) *
                        32768.0);
    }
    if (floating) return PlainRound(std::bit_cast<double>(u) * 32768.0);
    if (g711 == 7) return TableMuLawDecoded(static_cast<std::uint8_t>(u));
    if (g711 == 6) return TableALawDecoded(static_cast<std::uint8_t>(u));
    switch (bits) {
      case 8:
        return centred ? (static_cast<int>(u) - 128) * 256 : static_cast<int>(u);
      case 16:
        return static_cast<int>(u >= 0x8000 ? s - 0x10000 : s);
      case 24:
        return static_cast<int>(PlainFloorDivide(u >= 0x800000 ? s - 0x1000000 : s, 256));
      default:
        return static_cast<int>(PlainFloorDivide(u >= 0x80000000u ? s - 0x100000000 : s, 65536));
    }
  };
  const std::size_t kept = mix ? 1 : static_cast<std::size_t>(channels);
  std::vector<std::int16_t> values;
  values.reserve((frames + 1) * kept);
  for (std::size_t f = 0; f < frames; ++f) {
    if (mix) {
      const auto count = static_cast<std::size_t>(channels);
      int sum = 0;
      for (std::size_t c = 0; c < count; ++c) sum += sample(f * count + c);
      values.push_back(static_cast<std::int16_t>(sum / channels));
    } else {
      for (std::size_t c = 0; c < kept; ++c) {
        values.push_back(static_cast<std::int16_t>(sample(f * kept + c)));
      }
    }
  }
  values.insert(values.end(), values.end() - static_cast<std::ptrdiff_t>(kept), values.end());
  return values;
}

// A WAV file read the plain way, from the whole byte array.
struct PlainWave {
  Refusal refusal = Refusal::kNone;
  std::int64_t frames = 0;
  std::int32_t channels = 0;  // kept: 1 after a stereo mix
  std::int32_t rate = 0;
  int bits = 0;                      // 8, or 16 for every wider sample too
  std::vector<std::int16_t> values;  // frames + 1 frames
  // µ-law samples not mixed: the data chunk's bytes of the frames, as they are.
  std::vector<std::uint8_t> muLaw;
};

// The header rules, offset by offset: "RIFF" (or "RF64"/"BW64" with a "ds64"
// chunk first), "WAVE"; "fmt " at byte 12, where its size says where the
// chunks after it start, whatever it is; else found by walking chunks padded
// to even sizes (and then at least 16 bytes). Format tag 1 with 8, 16, 24 or
// 32 bits, 3 with 32 or 64, 6 or 7 with 8, or 0xFFFE with cbSize 22 or more
// naming one of those; then unpadded chunks up to "data"; its size, or the
// ds64 one when it says 0xFFFFFFFF, over block align gives the frames, at
// most what the file holds (all of it for a size of 0, or of 0xFFFFFFFF
// outside ds64). With `mono` two channels or more are mixed into one; with
// `centred` (the standard output) 8-bit samples are 16-bit values first.
inline PlainWave ReadPlainWave(const std::uint8_t* d, std::size_t size, bool mono,
                               bool centred = false) {
  const std::string_view bytes(reinterpret_cast<const char*>(d), size);
  auto le16 = [&](std::int64_t at) {
    return static_cast<std::uint16_t>(U16(bytes, static_cast<std::size_t>(at)));
  };
  auto le32 = [&](std::int64_t at) { return U32(bytes, static_cast<std::size_t>(at)); };
  auto le64 = [&](std::int64_t at) { return U64(bytes, static_cast<std::size_t>(at)); };
  auto idAt = [&](std::int64_t at, const char* id) { return std::memcmp(d + at, id, 4) == 0; };
  PlainWave r;
  auto refuse = [&](Refusal why) {
    r.refusal = why;
    return r;
  };
  const std::int64_t end = static_cast<std::int64_t>(size);
  if (size < 36) return refuse(Refusal::kCannotRead);
  const bool rf64 = idAt(0, "RF64") || idAt(0, "BW64");
  if (!rf64 && !idAt(0, "RIFF")) return refuse(Refusal::kNotWave);
  if (!idAt(8, "WAVE")) return refuse(Refusal::kNotWave);

  std::int64_t body = 20;  // of the fmt chunk
  std::int64_t fmtSize = 0;
  std::uint64_t ds64DataSize = 0;
  if (!rf64 && idAt(12, "fmt ")) {
    fmtSize = static_cast<std::int32_t>(le32(16));
  } else {
    std::int64_t at = 12;
    if (rf64) {
      if (!idAt(12, "ds64") || le32(16) < 28) return refuse(Refusal::kNotWave);
      ds64DataSize = le64(28);
      at = 20 + std::int64_t{le32(16)} + (le32(16) % 2);
    }
    for (;;) {
      if (at + 8 > end || idAt(at, "data")) return refuse(Refusal::kNotWave);
      if (idAt(at, "fmt ")) break;
      at += 8 + std::int64_t{le32(at + 4)} + (le32(at + 4) % 2);
    }
    body = at + 8;
    fmtSize = le32(at + 4);
    if (fmtSize < 16 || body + 16 > end) return refuse(Refusal::kNotWave);
  }
  int formatTag = le16(body);
  const int channels = static_cast<std::int16_t>(le16(body + 2));
  const std::int32_t rate = static_cast<std::int32_t>(le32(body + 4));
  const int blockAlign = static_cast<std::int16_t>(le16(body + 12));
  const int bits = le16(body + 14);
  if (formatTag == 0xFFFE) {
    if (fmtSize < 40) return refuse(Refusal::kUnsupported);
    if (body + 40 > end) return refuse(Refusal::kNotWave);
    static const std::uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                               0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (le16(body + 16) < 22 || std::memcmp(d + body + 26, kGuidTail, 14) != 0) {
      return refuse(Refusal::kUnsupported);
    }
    formatTag = le16(body + 24);
  }
  const bool floating = formatTag == 3;
  const bool g711 = formatTag == 6 || formatTag == 7;
  const bool known = (formatTag == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                     (floating && (bits == 32 || bits == 64)) || (g711 && bits == 8);
  if (!known || channels < 1) return refuse(Refusal::kUnsupported);

  std::int64_t at = body + fmtSize;
  if (at < 0) return refuse(Refusal::kNotWave);
  for (;;) {
    if (at + 4 > end) return refuse(Refusal::kNotWave);
    const bool data = std::memcmp(d + at, "data", 4) == 0;
    at += 4;
    if (data) break;
    if (at + 4 > end) return refuse(Refusal::kNotWave);
    at += 4 + std::int64_t{le32(at)};
  }
  if (at + 4 > end) return refuse(Refusal::kNotWave);
  std::uint64_t dataSize = le32(at);
  const bool fromDs64 = rf64 && dataSize == 0xFFFFFFFF;
  if (fromDs64) dataSize = ds64DataSize;
  // 0, or 0xFFFFFFFF outside ds64: to the end of the file.
  if (dataSize == 0 || (!fromDs64 && dataSize == 0xFFFFFFFF)) dataSize = UINT64_MAX;
  at += 4;
  if (blockAlign < 1) return refuse(Refusal::kNotWave);
  const std::int64_t frameBytes = std::int64_t{channels} * (bits / 8);
  const std::uint64_t claimed =
      dataSize == UINT64_MAX ? UINT64_MAX : dataSize / static_cast<std::uint64_t>(blockAlign);
  const std::int64_t present = (end > at ? end - at : 0) / frameBytes;
  const std::int64_t frames =
      claimed < static_cast<std::uint64_t>(present) ? static_cast<std::int64_t>(claimed) : present;
  if (frames < 1) return refuse(Refusal::kNotWave);

  const bool mix = mono && channels >= 2;
  r.frames = frames;
  r.channels = mix ? 1 : channels;
  r.rate = rate;
  r.bits = bits == 8 && !g711 && !centred ? 8 : 16;
  if (formatTag == 7 && !mix) r.muLaw.assign(d + at, d + at + frames * frameBytes);
  r.values = PlainSamples(d + at, static_cast<std::size_t>(frames * frameBytes),
                          static_cast<std::size_t>(frames), channels, bits, mix, floating, centred,
                          g711 ? formatTag : 0);
  return r;
}

}  // namespace tobrino::testing
