// Writes the fuzzer's seed corpus: small WAV files of every kind the reader
// accepts and of every kind it refuses, each followed by the two bytes that
// choose the run's settings and answers (see wave_fuzzer.cpp).
//
//   make_fuzz_seeds DIR
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/wav_builder.h"

namespace {

using namespace tobrino::testing;

// The two control bytes, first the one before last.
std::string Control(std::uint8_t b, std::uint8_t a) {
  return std::string{char(b), char(a)};
}

// Samples that reach both ends of the range and the centre.
std::string Signal(int bits, std::size_t count) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned step = static_cast<unsigned>(i * 2654435761u >> 7);
    if (bits == 8) {
      const int edges[] = {0, 255, 128, 127, 1, 254};
      out.U8(static_cast<std::uint8_t>(i < 6 ? edges[i] : step & 0xFF));
    } else {
      const int edges[] = {-32768, 32767, 0, -1, 1, 32512, 32513};
      out.U16(static_cast<std::uint16_t>(i < 7 ? edges[i] : step & 0xFFFF));
    }
  }
  return out.str();
}

struct Seed {
  std::string name;
  std::string bytes;
};

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  auto add = [&](std::string name, std::string wav, std::string control = Control(0, 0)) {
    seeds.push_back({std::move(name), std::move(wav) + control});
  };
  auto fields = [](int bits, int channels, std::uint32_t rate, std::size_t frames) {
    WavFields s;
    s.bits = static_cast<std::uint16_t>(bits);
    s.channels = static_cast<std::uint16_t>(channels);
    s.rate = rate;
    s.data = Signal(bits, frames * channels);
    return s;
  };

  // Valid files of each kind. The control bytes vary with the kind so that
  // every setting and answer turns up among them.
  const std::uint32_t rates[] = {1, 7, 19, 8000, 11025, 22050, 44100, 48000, 96000, 192000};
  std::uint8_t control = 0;
  for (int bits : {8, 16}) {
    for (int channels : {1, 2, 3, 6}) {
      for (std::uint32_t rate : rates) {
        const std::size_t frames = rate < 8000 ? 3 : 120 / channels + 1;
        control = static_cast<std::uint8_t>(control * 37 + 11);
        add("valid-" + std::to_string(bits) + "bit-" + std::to_string(channels) + "ch-" +
                std::to_string(rate) + "hz",
            MakeWav(fields(bits, channels, rate, frames)),
            Control(static_cast<std::uint8_t>(control ^ 0x5A), control));
      }
    }
  }
  // One stereo file under each answer and each fault.
  const WavFields stereo = fields(16, 2, 22050, 40);
  for (int a = 0; a < 256; a += 17) {
    for (int b : {0x00, 0x05, 0x0F, 0x13, 0x1B, 0x21, 0x2A, 0x55, 0x9D, 0xE6, 0x33, 0x3F}) {
      add("answers-" + std::to_string(a) + "-" + std::to_string(b), MakeWav(stereo),
          Control(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)));
    }
  }

  // The reader's refusals, in the order it checks.
  const std::string good = MakeWav(fields(16, 1, 8000, 4));
  auto changed = [&](std::size_t at, const std::string& bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  auto with = [&](auto change) {
    WavFields s = fields(16, 1, 8000, 4);
    change(s);
    return MakeWav(s);
  };
  add("refused-empty", "", "");
  add("refused-35-bytes", good.substr(0, 35), "");
  add("refused-36-bytes", good.substr(0, 36), "");
  add("refused-rifx", changed(0, "RIFX"));
  add("refused-not-riff", changed(0, "JUNK"));
  add("refused-not-wave", changed(8, "AVI "));
  add("refused-list-before-fmt", Bytes()
                                     .Text("RIFF")
                                     .U32(60)
                                     .Text("WAVE")
                                     .Append(Chunk("LIST", "INFOabcd"))
                                     .Append(good.substr(12))
                                     .str());
  add("refused-fmt-tab", changed(12, "fmt\t"));
  add("refused-float", with([](WavFields& s) { s.formatTag = 3; }));
  add("refused-extensible", with([](WavFields& s) {
        s.formatTag = 0xFFFE;
        s.fmtSize = 40;
        s.extraFmt = Bytes().U16(22).U16(16).U32(4).Zeros(16).str();
      }));
  add("refused-tag-0", with([](WavFields& s) { s.formatTag = 0; }));
  for (int bits : {0, 4, 12, 24, 32, 65535}) {
    add("refused-" + std::to_string(bits) + "-bits",
        with([&](WavFields& s) { s.bits = static_cast<std::uint16_t>(bits); }));
  }
  for (int channels : {0, 0xFFFF, 0x8000, 0x8001}) {
    add("refused-channels-" + std::to_string(channels), with([&](WavFields& s) {
          s.channels = static_cast<std::uint16_t>(channels);
          s.blockAlign = 2;
        }));
  }
  add("refused-block-align-0", with([](WavFields& s) { s.blockAlign = 0; }));
  add("refused-block-align-negative", with([](WavFields& s) { s.blockAlign = 0x8000; }));
  add("refused-data-size-0", with([](WavFields& s) { s.dataSize = 0; }));
  add("refused-data-size-negative", with([](WavFields& s) { s.dataSize = 0x80000000; }));
  add("refused-data-less-than-a-frame", with([](WavFields& s) {
        s.channels = 2;
        s.data = Samples16({5});
      }));
  add("refused-no-data-chunk", good.substr(0, 36) + Chunk("LIST", "abc"), "");
  add("refused-end-in-chunk-id", good.substr(0, 38), "");
  add("refused-end-in-chunk-size", good.substr(0, 36) + "LIST" + std::string(2, '\x01'), "");
  add("refused-end-before-data-size", good.substr(0, 42), "");
  add("refused-end-after-data-id", good.substr(0, 40), "");
  add("refused-chunk-past-the-end",
      with([](WavFields& s) { s.chunksBefore = Bytes().Text("JUNK").U32(0xFFFFFFFF).str(); }));
  add("refused-fmt-size-huge", with([](WavFields& s) { s.fmtSize = 0x7FFFFFFF; }));
  add("refused-fmt-size-negative", with([](WavFields& s) { s.fmtSize = 0x80000000; }));
  add("refused-fmt-size-before-start", with([](WavFields& s) { s.fmtSize = 0xFFFFFFEB; }));
  add("refused-rate-0", with([](WavFields& s) { s.rate = 0; }));
  add("refused-rate-negative", with([](WavFields& s) { s.rate = 0x80000000; }));

  // Odd layouts the reader accepts.
  add("odd-chunk-sizes", with([](WavFields& s) {
        s.chunksBefore = Chunk("LIST", "abc") + Chunk("JUNK", "d") + Chunk("fact", "");
      }));
  add("fmt-size-18", with([](WavFields& s) {
        s.fmtSize = 18;
        s.extraFmt = Bytes().U16(0).str();
      }));
  add("fmt-size-20-list", with([](WavFields& s) {
        s.fmtSize = 20;
        s.extraFmt = "xyzw";
        s.chunksBefore = Chunk("LIST", "INFOISFT");
      }));
  // fmt size 12 moves back 4 bytes: block align and bits are read as an id.
  add("refused-fmt-size-12", with([](WavFields& s) { s.fmtSize = 12; }));
  add("refused-fmt-size-0", with([](WavFields& s) { s.fmtSize = 0; }));
  // fmt size 4: the walk starts at the sample rate, which spells "data"; the
  // byte rate is read as the data size.
  {
    std::string s = with([](WavFields& w) {
      w.fmtSize = 4;
      w.rate = 0x61746164;
    });
    s.replace(28, 4, Bytes().U32(8).str());
    add("fmt-size-4-rate-spells-data", s);
  }
  add("data-cut-short", with([](WavFields& s) { s.dataSize = 0x7FFFFFFF; }));
  add("data-cut-inside-a-frame", with([](WavFields& s) {
        s.channels = 2;
        s.data = Samples16({1, 2, 3, 4, 5});
        s.dataSize = 10;
      }));
  add("data-part-frame", with([](WavFields& s) {
        s.channels = 2;
        s.data = Samples16({1, 2, 3, 4, 5});
      }));
  add("block-align-disagrees", with([](WavFields& s) { s.blockAlign = 3; }));
  add("block-align-huge", with([](WavFields& s) { s.blockAlign = 0x7FFF; }));
  add("riff-size-0", changed(4, std::string(4, '\0')));
  add("one-frame", MakeWav(fields(8, 1, 44100, 1)));
  add("rate-1-many-channels", MakeWav(fields(8, 40, 1, 2)));
  add("many-channels", MakeWav(fields(16, 300, 8000, 1)));
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (const Seed& seed : Seeds()) {
    const std::string path = dir + "/" + seed.name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr ||
        std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), f) != seed.bytes.size()) {
      std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
    std::fclose(f);
  }
  return 0;
}
