// Writes test, sample and benchmark WAV files made of synthesised sound, and
// prints on its standard output what it wrote, as one line of JSON:
//   {"file": "OUT.wav", "container": "RIFF", "channels": 2, "rate": 44100,
//    "bits": 16, "frames": 88200, "data_bytes": 352800, "signal": "melody"}
//
//   make_wav [options] OUT.wav
//     --rate N        frames per second (default 44100)
//     --bits 8|16|24  bits per sample (default 16)
//     --channels N    channels (default 2)
//     --seconds S     length (default 2)
//     --signal NAME   melody (default), voice, tone, sweep, noise or silence
//     --frequency F   the tone's frequency in Hz (default 1000)
//     --level DB      the tone's level in dB of full scale (default -3)
//     --rf64          an RF64 file, its sizes in a ds64 chunk (any length;
//                     a RIFF file holds at most 4 GiB)
//     --sparse        silence left as a hole in the file system: written in
//                     no time, taking no room (16 and 24 bits, where silence
//                     is zero bytes)
//
// The melody is a short phrase of plucked tones with a little echo between
// the channels. The voice is a speaker's sentence as a rough model of one:
// voiced syllables (harmonics of a wandering pitch shaped by the formants of
// five vowels), hissed and hushed consonants (noise around 5.5 and 3 kHz),
// loud and quiet syllables and pauses between words. Everything is computed
// here, nothing is taken from elsewhere. A file that cannot be written whole
// is removed.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/output.h"

namespace {

double Melody(double t, int channel) {
  static const double kNotes[] = {0, 4, 7, 12, 7, 4, 2, 5, 9, 14, 9, 5};
  const double noteLength = 0.25;
  const int count = sizeof kNotes / sizeof kNotes[0];
  const double delay = channel * 0.011;  // the second channel a little later
  const double u = t - delay;
  if (u < 0) return 0;
  const int index = static_cast<int>(u / noteLength) % count;
  const double local = std::fmod(u, noteLength);
  const double f = 330.0 * std::pow(2.0, kNotes[index] / 12.0);
  const double envelope = std::exp(-local * 9.0);
  const double pi = 3.14159265358979323846;
  return envelope * (0.6 * std::sin(2 * pi * f * u) + 0.25 * std::sin(4 * pi * f * u) +
                     0.1 * std::sin(6 * pi * f * u));
}

// The voice: a sentence of syllables, said again and again.
class Voice {
 public:
  explicit Voice(double rate) : rate_(rate) {}

  double Next(double t) {
    const Syllable& s = SyllableAt(t);
    const double local = t - start_;
    // The pitch wanders around 120 Hz.
    const double f0 =
        120.0 + 25.0 * std::sin(2 * kPi * 0.7 * t) + 10.0 * std::sin(2 * kPi * 2.3 * t);
    phase_ += f0 / rate_;
    phase_ -= std::floor(phase_);
    double voiced = 0.0;
    if (s.vowel >= 0) {
      const double limit = std::min(6000.0, rate_ / 2 - 500.0);
      for (int k = 1; k * f0 < limit; ++k) {
        voiced += Envelope(s.vowel, k * f0) / k * std::sin(2 * kPi * k * phase_);
      }
    }
    // Hiss: noise through a resonance at the consonant's centre.
    noise_ = noise_ * 1664525u + 1013904223u;
    const double white = (static_cast<double>(noise_ >> 8) / (1 << 24)) * 2 - 1;
    double hiss = 0.0;
    if (s.hiss > 0.0) {
      const double r = 0.85, w = 2 * kPi * s.hiss / rate_;
      const double y = white + 2 * r * std::cos(w) * y1_ - r * r * y2_;
      y2_ = y1_;
      y1_ = y;
      hiss = 0.12 * y;
    }
    const double fricative = s.hiss > 0.0 && local < 0.09 ? 1.0 : 0.0;
    const double vowelPart = s.vowel >= 0 && (s.hiss == 0.0 || local >= 0.07) ? 1.0 : 0.0;
    return s.loudness * Attack(local, s.length) * (0.6 * voiced * vowelPart + hiss * fricative);
  }

 private:
  static constexpr double kPi = 3.14159265358979323846;
  struct Syllable {
    int vowel;        // -1: a pause
    double hiss;      // the consonant's centre in Hz, 0 for none
    double length;    // seconds
    double loudness;  // 0 to 1
  };
  // a, i, u, e, o: the first three formants.
  static constexpr double kFormants[5][3] = {
      {730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240}, {530, 1840, 2480}, {570, 840, 2410}};

  static double Envelope(int vowel, double f) {
    double e = 0.0;
    const double widths[3] = {80, 100, 150};
    const double gains[3] = {1.0, 0.6, 0.35};
    for (int i = 0; i < 3; ++i) {
      const double d = (f - kFormants[vowel][i]) / (widths[i] / 2);
      e += gains[i] / std::sqrt(1 + d * d);
    }
    return e;
  }

  static double Attack(double local, double length) {
    const double in = std::min(1.0, local / 0.02);
    const double out = std::min(1.0, std::max(0.0, (length - local) / 0.04));
    return in * out;
  }

  const Syllable& SyllableAt(double t) {
    static constexpr Syllable kSentence[] = {
        {0, 0, 0.22, 1.0},     {1, 5500, 0.26, 0.8}, {3, 0, 0.2, 0.9},  {-1, 0, 0.15, 0},
        {4, 3000, 0.3, 0.5},   {2, 0, 0.18, 0.35},   {0, 0, 0.25, 0.7}, {-1, 0, 0.2, 0},
        {1, 0, 0.2, 0.25},     {3, 5500, 0.28, 0.6}, {4, 0, 0.35, 1.0}, {-1, 0, 0.3, 0},
        {2, 3000, 0.24, 0.15}, {0, 0, 0.2, 0.4},     {3, 0, 0.3, 0.8},  {-1, 0, 0.4, 0},
    };
    constexpr int kCount = sizeof kSentence / sizeof kSentence[0];
    while (t >= start_ + kSentence[index_].length) {
      start_ += kSentence[index_].length;
      index_ = (index_ + 1) % kCount;
    }
    return kSentence[index_];
  }

  double rate_;
  double phase_ = 0.0;
  std::uint32_t noise_ = 2024;
  double y1_ = 0.0, y2_ = 0.0;
  int index_ = 0;
  double start_ = 0.0;
};

struct Options {
  long rate = 44100, bits = 16, channels = 2;
  double seconds = 2, frequency = 1000, level = -3;
  std::string signal = "melody", out;
  bool rf64 = false, sparse = false;
};

constexpr char kUsage[] =
    "usage: make_wav [--rate N] [--bits 8|16|24] [--channels N] [--seconds S] "
    "[--signal melody|voice|tone|sweep|noise|silence] [--frequency F] [--level DB] "
    "[--rf64] [--sparse] OUT.wav\n";

// Reads the options into `o`; false after saying what is wrong with them.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "make_wav: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--rate")
      o.rate = std::atol(value());
    else if (a == "--bits")
      o.bits = std::atol(value());
    else if (a == "--channels")
      o.channels = std::atol(value());
    else if (a == "--seconds")
      o.seconds = std::atof(value());
    else if (a == "--signal")
      o.signal = value();
    else if (a == "--frequency")
      o.frequency = std::atof(value());
    else if (a == "--level")
      o.level = std::atof(value());
    else if (a == "--rf64")
      o.rf64 = true;
    else if (a == "--sparse")
      o.sparse = true;
    else
      o.out = a;
  }
  if (o.sparse && o.bits == 8) {
    std::fprintf(
        stderr, "make_wav: --sparse writes zero bytes, which are silence at 16 and 24 bits only\n");
    return false;
  }
  if (o.sparse) o.signal = "silence";
  if (o.out.empty() || o.rate < 1 || (o.bits != 8 && o.bits != 16 && o.bits != 24) ||
      o.channels < 1) {
    std::fputs(kUsage, stderr);
    return false;
  }
  return true;
}

// The header up to the samples: RIFF, or RF64 with the sizes in ds64 and
// 0xFFFFFFFF in their 32-bit places.
std::string Header(const Options& o, std::uint64_t frames, std::uint64_t dataSize) {
  using tobrino::tools::Put16;
  using tobrino::tools::Put32;
  const auto block = static_cast<std::uint32_t>(o.channels * (o.bits / 8));
  std::string head = o.rf64 ? "RF64" : "RIFF";
  Put32(head, o.rf64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(36 + dataSize));
  head += "WAVE";
  if (o.rf64) {
    head += "ds64";
    Put32(head, 28);
    for (const std::uint64_t v : {std::uint64_t{0}, dataSize, frames}) {
      Put32(head, static_cast<std::uint32_t>(v));
      Put32(head, static_cast<std::uint32_t>(v >> 32));
    }
    Put32(head, 0);  // no table of other chunks' sizes
  }
  head += "fmt ";
  Put32(head, 16);
  Put16(head, 1);
  Put16(head, static_cast<unsigned>(o.channels));
  Put32(head, static_cast<std::uint32_t>(o.rate));
  Put32(head, static_cast<std::uint32_t>(o.rate) * block);
  Put16(head, block);
  Put16(head, static_cast<unsigned>(o.bits));
  head += "data";
  Put32(head, o.rf64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(dataSize));
  return head;
}

// Writes the frames of the signal to `f`; false when a write fails.
bool WriteSamples(const Options& o, std::uint64_t frames, std::FILE* f) {
  std::string buffer;
  buffer.reserve(1 << 20);
  std::uint32_t noise = 12345;
  const double pi = 3.14159265358979323846;
  Voice voice(static_cast<double>(o.rate));
  const double amplitude = std::pow(10.0, o.level / 20.0);
  for (std::uint64_t k = 0; k < frames; ++k) {
    const double t = static_cast<double>(k) / o.rate;
    const double spoken = o.signal == "voice" ? voice.Next(t) : 0.0;
    for (long c = 0; c < o.channels; ++c) {
      double s = 0;
      if (o.signal == "voice") {
        s = spoken;
      } else if (o.signal == "tone") {
        s = amplitude * std::sin(2 * pi * o.frequency * t);
      } else if (o.signal == "melody") {
        s = 0.8 * Melody(t, static_cast<int>(c));
      } else if (o.signal == "sweep") {
        const double f0 = 50, f1 = 3800, span = o.seconds > 0 ? o.seconds : 1;
        s = 0.7 * std::sin(2 * pi * (f0 * t + (f1 - f0) * t * t / (2 * span)) + c * 0.5);
      } else if (o.signal == "noise") {
        noise = noise * 1664525u + 1013904223u;
        s = (static_cast<double>(noise >> 8) / (1 << 24)) * 2 - 1;
      }
      if (o.bits == 24) {
        const auto v = static_cast<std::uint32_t>(std::lround(s * 8388607));
        buffer += static_cast<char>(v & 0xFF);
        buffer += static_cast<char>((v >> 8) & 0xFF);
        buffer += static_cast<char>((v >> 16) & 0xFF);
      } else if (o.bits == 16) {
        const long v = std::lround(s * 32767);
        tobrino::tools::Put16(buffer, static_cast<std::uint32_t>(v) & 0xFFFF);
      } else {
        buffer += static_cast<char>(std::lround(128 + s * 127));
      }
    }
    if (buffer.size() >= (1u << 20)) {
      if (std::fwrite(buffer.data(), 1, buffer.size(), f) != buffer.size()) return false;
      buffer.clear();
    }
  }
  return std::fwrite(buffer.data(), 1, buffer.size(), f) == buffer.size();
}

// `text` as a JSON string.
std::string Quoted(const std::string& text) {
  std::string q = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      q += '\\';
      q += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      q += escaped;
    } else {
      q += c;
    }
  }
  return q + "\"";
}

std::string Description(const Options& o, std::uint64_t frames, std::uint64_t dataSize) {
  auto number = [](const char* key, unsigned long long v) {
    return std::string(", \"") + key + "\": " + std::to_string(v);
  };
  return "{\"file\": " + Quoted(o.out) + ", \"container\": " + Quoted(o.rf64 ? "RF64" : "RIFF") +
         number("channels", static_cast<unsigned long long>(o.channels)) +
         number("rate", static_cast<unsigned long long>(o.rate)) +
         number("bits", static_cast<unsigned long long>(o.bits)) + number("frames", frames) +
         number("data_bytes", dataSize) + ", \"signal\": " + Quoted(o.signal) +
         ", \"sparse\": " + (o.sparse ? "true" : "false") + "}\n";
}

// Writes the whole file; on failure says why and leaves nothing behind.
bool WriteWave(const Options& o, std::uint64_t frames, std::uint64_t dataSize) {
  std::FILE* f = std::fopen(o.out.c_str(), "wb");
  if (!f) {
    std::perror(o.out.c_str());
    return false;
  }
  const std::string head = Header(o, frames, dataSize);
  bool written = std::fwrite(head.data(), 1, head.size(), f) == head.size();
  if (written && !o.sparse) written = WriteSamples(o, frames, f);
  const int error = written ? 0 : errno;
  if (std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "%s: %s\n", o.out.c_str(), std::strerror(written ? errno : error));
    tobrino::tools::RemoveWritten(o.out.c_str());
    return false;
  }
  if (o.sparse) {
    std::error_code failed;
    std::filesystem::resize_file(o.out, head.size() + dataSize, failed);
    if (failed) {
      std::fprintf(stderr, "%s: %s\n", o.out.c_str(), failed.message().c_str());
      tobrino::tools::RemoveWritten(o.out.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) return 2;
  const std::uint64_t frames = static_cast<std::uint64_t>(o.seconds * o.rate);
  const std::uint64_t dataSize = frames * static_cast<std::uint64_t>(o.channels * (o.bits / 8));
  if (!o.rf64 && dataSize > 0xFFFFFFFFu - 36) {
    std::fprintf(stderr, "make_wav: %llu bytes of samples do not fit in a RIFF file: use --rf64\n",
                 static_cast<unsigned long long>(dataSize));
    return 2;
  }
  if (!WriteWave(o, frames, dataSize)) return 1;
  std::fputs(Description(o, frames, dataSize).c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
