// Writes test and sample WAV files made of synthesised sound.
//
//   make_wav [options] OUT.wav
//     --rate N        frames per second (default 44100)
//     --bits 8|16     bits per sample (default 16)
//     --channels N    channels (default 2)
//     --seconds S     length (default 2)
//     --signal NAME   melody (default), sweep, noise or silence
//
// The melody is a short phrase of plucked tones with a little echo between
// the channels; everything is computed here, nothing is taken from elsewhere.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Put16(std::vector<unsigned char>& out, std::uint32_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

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

}  // namespace

int main(int argc, char** argv) {
  long rate = 44100, bits = 16, channels = 2;
  double seconds = 2;
  std::string signal = "melody", out;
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
      rate = std::atol(value());
    else if (a == "--bits")
      bits = std::atol(value());
    else if (a == "--channels")
      channels = std::atol(value());
    else if (a == "--seconds")
      seconds = std::atof(value());
    else if (a == "--signal")
      signal = value();
    else
      out = a;
  }
  if (out.empty() || rate < 1 || (bits != 8 && bits != 16) || channels < 1) {
    std::fprintf(stderr,
                 "usage: make_wav [--rate N] [--bits 8|16] [--channels N] "
                 "[--seconds S] [--signal melody|sweep|noise|silence] OUT.wav\n");
    return 2;
  }
  const std::uint64_t frames = static_cast<std::uint64_t>(seconds * rate);
  const std::uint32_t bytesPerSample = static_cast<std::uint32_t>(bits / 8);
  const std::uint32_t block = static_cast<std::uint32_t>(channels) * bytesPerSample;
  const std::uint64_t dataSize = frames * block;

  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) {
    std::perror(out.c_str());
    return 1;
  }
  std::vector<unsigned char> head;
  head.insert(head.end(), {'R', 'I', 'F', 'F'});
  Put32(head, static_cast<std::uint32_t>(36 + dataSize));
  head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(head, 16);
  Put16(head, 1);
  Put16(head, static_cast<std::uint32_t>(channels));
  Put32(head, static_cast<std::uint32_t>(rate));
  Put32(head, static_cast<std::uint32_t>(rate) * block);
  Put16(head, block);
  Put16(head, static_cast<std::uint32_t>(bits));
  head.insert(head.end(), {'d', 'a', 't', 'a'});
  Put32(head, static_cast<std::uint32_t>(dataSize));
  std::fwrite(head.data(), 1, head.size(), f);

  std::vector<unsigned char> buffer;
  buffer.reserve(1 << 20);
  std::uint32_t noise = 12345;
  const double pi = 3.14159265358979323846;
  for (std::uint64_t k = 0; k < frames; ++k) {
    const double t = static_cast<double>(k) / rate;
    for (long c = 0; c < channels; ++c) {
      double s = 0;
      if (signal == "melody") {
        s = 0.8 * Melody(t, static_cast<int>(c));
      } else if (signal == "sweep") {
        const double f0 = 50, f1 = 3800, span = seconds > 0 ? seconds : 1;
        s = 0.7 * std::sin(2 * pi * (f0 * t + (f1 - f0) * t * t / (2 * span)) + c * 0.5);
      } else if (signal == "noise") {
        noise = noise * 1664525u + 1013904223u;
        s = (static_cast<double>(noise >> 8) / (1 << 24)) * 2 - 1;
      }
      if (bits == 16) {
        const long v = std::lround(s * 32767);
        Put16(buffer, static_cast<std::uint32_t>(v) & 0xFFFF);
      } else {
        buffer.push_back(static_cast<unsigned char>(std::lround(128 + s * 127)));
      }
    }
    if (buffer.size() >= (1u << 20)) {
      std::fwrite(buffer.data(), 1, buffer.size(), f);
      buffer.clear();
    }
  }
  std::fwrite(buffer.data(), 1, buffer.size(), f);
  if (std::fclose(f) != 0) {
    std::perror(out.c_str());
    return 1;
  }
  return 0;
}
