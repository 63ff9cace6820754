// Writes the fuzzer's seed corpus: small WAV files of every kind the reader
// accepts and of every kind it refuses, each followed by the two bytes that
// choose the run's settings and answers (see wave_fuzzer.cpp).
//
//   make_fuzz_seeds DIR
#include <bit>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/wav_builder.h"

namespace {

using namespace tobrino::testing;

// The two control bytes, first the one before last.
std::string Control(std::uint8_t b, std::uint8_t a) {
  // Braces select the list of two characters; parentheses would select the constructor that
  // repeats a character. Control(0, 0) is therefore two NUL bytes, not an empty string.
  return std::string{char(b), char(a)};
}

// Samples that reach both ends of the range and the centre; as floats
// (`floating`) also the ties, the infinities and NaN.
std::string Signal(int bits, std::size_t count, bool floating = false) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) {
    // A fixed scramble of the index instead of a random source, so a rerun of the same build
    // writes the same bytes. The product is taken before the shift: index 1 gives 2654435761 >> 7
    // = 20737779.
    const unsigned step = static_cast<unsigned>(i * 2654435761u >> 7);
    if (floating) {
      const double edges[] = {1.0,
                              -1.0,
                              0.0,
                              0.5 / 32768,
                              1.5 / 32768,
                              -2.5 / 32768,
                              32767.5 / 32768,
                              -32768.5 / 32768,
                              2.0,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
      // After the twelve edges the values run from -1.2 to just under 1.2, so some lie beyond full
      // scale on either side. A short signal holds just the first edges: three samples are 1, -1
      // and 0.
      const double v = i < std::size(edges) ? edges[i] : (step % 60000) / 25000.0 - 1.2;
      if (bits == 32) {
        // The bit pattern is written, not a converted number. The finite edges are exact in a
        // float too, so the ties are still ties after the narrowing.
        out.U32(std::bit_cast<std::uint32_t>(static_cast<float>(v)));
      } else {
        out.U64(std::bit_cast<std::uint64_t>(v));
      }
    } else if (bits == 8) {
      const int edges[] = {0, 255, 128, 127, 1, 254};
      // 8-bit WAV samples are unsigned: 0 and 255 are the ends and 128 is the centre.
      out.U8(static_cast<std::uint8_t>(i < 6 ? edges[i] : step & 0xFF));
    } else if (bits == 16) {
      const int edges[] = {-32768, 32767, 0, -1, 1, 32512, 32513};
      out.U16(static_cast<std::uint16_t>(i < 7 ? edges[i] : step & 0xFFFF));
    } else {
      // The top of the range, the bottom, and values just either side of a
      // 16-bit step.
      const std::int64_t top = (std::int64_t{1} << (bits - 1)) - 1;
      // For 24 bits the edges are 8388607, -8388608, 0, -1, 256 and -257; a 16-bit step is 256
      // there, and 65536 for 32 bits.
      const std::int64_t edges[] = {top, -top - 1,         0,
                                    -1,  1 << (bits - 16), -(1 << (bits - 16)) - 1};
      // Past the edges the 32-bit product wraps on purpose, which spreads the values over the high
      // bytes as well.
      const std::uint64_t v = i < 6 ? static_cast<std::uint64_t>(edges[i]) : step * 2654435761u;
      out.Int(v, bits / 8);
    }
  }
  return out.str();
}

// One file of the corpus: `name` is its file name inside DIR, and `bytes` is its whole content,
// control bytes included.
struct Seed {
  std::string name;
  std::string bytes;
};

// Builds the corpus in memory, for main to write. Names must differ, since a later seed would
// overwrite an earlier one of the same name. The running `control` value passes from one group of
// valid files to the next, so a file added in one group changes the control bytes of those after
// it.
std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  // Without a third argument the seed ends in two zero bytes. An empty one appends nothing, so
  // that a file cut short ends exactly at its cut.
  auto add = [&](std::string name, std::string wav, std::string control = Control(0, 0)) {
    seeds.push_back({std::move(name), std::move(wav) + control});
  };
  // Fields of a file whose samples match its format. The samples are made here, once: a caller
  // that changes the bits, channels or tag afterwards keeps the old data, which is how several
  // refusals below get a header at odds with it.
  auto fields = [](int bits, int channels, std::uint32_t rate, std::size_t frames,
                   std::uint16_t tag = 1) {
    WavFields s;
    s.formatTag = tag;
    s.bits = static_cast<std::uint16_t>(bits);
    s.channels = static_cast<std::uint16_t>(channels);
    s.rate = rate;
    // Signal counts samples, not frames or bytes, hence the product with the channels. Tag 3 is
    // IEEE float and decides between floating and integer samples.
    s.data = Signal(bits, frames * channels, tag == 3);
    return s;
  };

  // Valid files of each kind. The control bytes vary with the kind so that
  // every setting and answer turns up among them.
  const std::uint32_t rates[] = {1, 7, 19, 8000, 11025, 22050, 44100, 48000, 96000, 192000};
  std::uint8_t control = 0;
  for (int bits : {8, 16}) {
    for (int channels : {1, 2, 3, 6}) {
      for (std::uint32_t rate : rates) {
        // 121, 61, 41 or 21 frames for 1, 2, 3 or 6 channels: between 121 and 126 samples, enough
        // to get past the edge values.
        const std::size_t frames = rate < 8000 ? 3 : 120 / channels + 1;
        // Modulo 256 this step goes through all the byte values before one repeats: 11, 162, 117
        // and so on. The first seed thus ends in 0x51 (11 ^ 0x5A) and 0x0B.
        control = static_cast<std::uint8_t>(control * 37 + 11);
        add("valid-" + std::to_string(bits) + "bit-" + std::to_string(channels) + "ch-" +
                std::to_string(rate) + "hz",
            MakeWav(fields(bits, channels, rate, frames)),
            Control(static_cast<std::uint8_t>(control ^ 0x5A), control));
      }
    }
  }
  // The wider samples, as plain format tags and as extensible.
  const struct {
    std::uint16_t tag;
    int bits;
    const char* name;
  } wider[] = {{1, 24, "24bit"}, {1, 32, "32bit"}, {3, 32, "float32"}, {3, 64, "float64"}};
  for (const auto& w : wider) {
    for (int channels : {1, 2, 3}) {
      for (std::uint32_t rate : {7u, 22050u, 96000u}) {
        const std::size_t frames = rate < 8000 ? 3 : 60 / channels + 1;
        control = static_cast<std::uint8_t>(control * 37 + 11);
        const std::string name = std::string(w.name) + "-" + std::to_string(channels) + "ch-" +
                                 std::to_string(rate) + "hz";
        add("valid-" + name, MakeWav(fields(w.bits, channels, rate, frames, w.tag)),
            Control(static_cast<std::uint8_t>(control ^ 0x5A), control));
        // The extensible twin of the file above. The real tag goes to `fields` first, so that the
        // samples come out as floats where they should; 0xFFFE replaces it only afterwards.
        WavFields e = fields(w.bits, channels, rate, frames, w.tag);
        e.formatTag = 0xFFFE;
        // 16 bytes of plain format, 2 for the extension's size and 22 for the extension.
        e.fmtSize = 40;
        // Fewer valid bits than the container has: 20 in 24, 28 in 32, 60 in 64.
        e.extraFmt = Extension(w.tag, static_cast<std::uint16_t>(w.bits - 4), 0x3F);
        // The twin does not advance `control` but places it in the other byte, so the two files
        // run under different control bytes.
        add("valid-extensible-" + name, MakeWav(e), Control(control, control ^ 0x33));
      }
    }
  }
  for (int bits : {8, 16}) {
    WavFields e = fields(bits, 6, 48000, 21);
    e.formatTag = 0xFFFE;
    e.fmtSize = 40;
    e.extraFmt = Extension(1, static_cast<std::uint16_t>(bits), 0x3F);
    add("valid-extensible-" + std::to_string(bits) + "bit-6ch", MakeWav(e), Control(0x0A, 0x01));
  }

  // One stereo file under each answer and each fault.
  const WavFields stereo = fields(16, 2, 22050, 40);
  // `a` takes 16 values, 0x00, 0x11 and so on to 0xFF; with the 12 of `b` that makes 192 seeds,
  // which differ in nothing but their control bytes.
  for (int a = 0; a < 256; a += 17) {
    for (int b : {0x00, 0x05, 0x0F, 0x13, 0x1B, 0x21, 0x2A, 0x55, 0x9D, 0xE6, 0x33, 0x3F}) {
      add("answers-" + std::to_string(a) + "-" + std::to_string(b), MakeWav(stereo),
          Control(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)));
    }
  }

  // The reader's refusals, in the order it checks.
  const std::string good = MakeWav(fields(16, 1, 8000, 4));
  // Overwrites bytes of the finished file in place, so its length and the offsets after them stay
  // as they were.
  auto changed = [&](std::size_t at, const std::string& bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  // Changes the fields before the file is laid out; for damage that has to go through the builder,
  // where `changed` patches its result.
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
  add("refused-fmt-tab", changed(12, "fmt\t"));
  // A LIST chunk after "WAVE", then `good` from `from` on.
  auto listFirst = [&](std::size_t from) {
    // The RIFF size of 60 fits `from` = 12: 12 bytes of header, 16 of LIST and 40 of `good`, less
    // the 8 that the size leaves out. From 36 on, the format chunk is gone and the data chunk
    // comes without one.
    return Bytes()
        .Text("RIFF")
        .U32(60)
        .Text("WAVE")
        .Append(Chunk("LIST", "INFOabcd"))
        .Append(good.substr(from))
        .str();
  };
  add("refused-list-before-data-no-fmt", listFirst(36));
  add("refused-junk-first-no-pad",
      with([](WavFields& s) { s.chunksFirst = Chunk("JUNK", "abc"); }));
  add("refused-junk-first-then-end",
      Bytes().Text("RIFF").U32(4).Text("WAVE").Append(Chunk("JUNK", "12345678")).str(), "");
  add("refused-junk-first-fmt-14", with([](WavFields& s) {
        s.chunksFirst = Chunk("JUNK", "");
        s.fmtSize = 14;
      }));
  add("refused-junk-first-cut-in-fmt",
      with([](WavFields& s) { s.chunksFirst = Chunk("JUNK", "12"); }).substr(0, 48), "");
  add("refused-rf64-no-ds64", with([](WavFields& s) { s.riffId = "RF64"; }));
  // The ds64 body stops after its two 64-bit sizes, 16 bytes in, before the sample count and the
  // table length. The all-ones data size is RF64's sign that the real size is in ds64.
  add("refused-rf64-ds64-short", with([](WavFields& s) {
        s.riffId = "RF64";
        s.chunksFirst = Chunk("ds64", Bytes().U64(0).U64(8).str());
        s.dataSize = 0xFFFFFFFF;
      }));
  add("refused-rf64-ds64-no-data", with([](WavFields& s) {
        s.riffId = "BW64";
        s.chunksFirst = Ds64Chunk(0);
        s.dataSize = 0xFFFFFFFF;
      }));
  add("refused-float", with([](WavFields& s) { s.formatTag = 3; }));
  add("refused-float-24-bits", with([](WavFields& s) {
        s.formatTag = 3;
        s.bits = 24;
      }));
  // Each entry spoils one thing in a 16-bit PCM extension: its size, the format it names, or the
  // last byte of the format's GUID, which is 0x71 in the standard one.
  const struct {
    const char* name;
    std::string extension;
  } refusedExtensions[] = {{"cbsize-0", Extension(1, 16, 0, 0)},
                           {"cbsize-21", Extension(1, 16, 0, 21)},
                           {"adpcm", Extension(2, 16)},
                           {"float-16-bits", Extension(3, 16)},
                           {"guid-tail", Extension(1, 16).substr(0, 23) + "\x70"}};
  for (const auto& r : refusedExtensions) {
    add(std::string("refused-extensible-") + r.name, with([&](WavFields& s) {
          s.formatTag = 0xFFFE;
          s.fmtSize = 40;
          s.extraFmt = r.extension;
        }));
  }
  add("refused-extensible-fmt-16", with([](WavFields& s) { s.formatTag = 0xFFFE; }));
  // The format chunk's body runs from byte 20 to 60, so a cut at 52 falls in the middle of the
  // GUID.
  add("refused-extensible-cut", with([](WavFields& s) {
                                  s.formatTag = 0xFFFE;
                                  s.fmtSize = 40;
                                  s.extraFmt = Extension(1, 16);
                                }).substr(0, 52),
      "");
  add("refused-extensible", with([](WavFields& s) {
        s.formatTag = 0xFFFE;
        s.fmtSize = 40;
        s.extraFmt = Bytes().U16(22).U16(16).U32(4).Zeros(16).str();
      }));
  add("refused-tag-0", with([](WavFields& s) { s.formatTag = 0; }));
  for (int bits : {0, 4, 12, 20, 40, 64, 65535}) {
    add("refused-" + std::to_string(bits) + "-bits",
        with([&](WavFields& s) { s.bits = static_cast<std::uint16_t>(bits); }));
  }
  for (int channels : {0, 0xFFFF, 0x8000, 0x8001}) {
    add("refused-channels-" + std::to_string(channels), with([&](WavFields& s) {
          s.channels = static_cast<std::uint16_t>(channels);
          // Held at the 2 bytes of a mono 16-bit frame, so that the channel count is the field at
          // fault and not the block align.
          s.blockAlign = 2;
        }));
  }
  add("refused-block-align-0", with([](WavFields& s) { s.blockAlign = 0; }));
  add("refused-block-align-negative", with([](WavFields& s) { s.blockAlign = 0x8000; }));
  // A recorder that stopped before it wrote the sizes: to the end of the file.
  add("data-size-0-to-the-end", with([](WavFields& s) { s.dataSize = 0; }));
  add("riff-and-data-size-0", [&] {
    std::string s = with([](WavFields& w) { w.dataSize = 0; });
    // The count is needed: a literal of NULs would convert to an empty string, and `replace` would
    // then delete the RIFF size instead of zeroing it.
    s.replace(4, 4, std::string(4, '\0'));
    return s;
  }());
  add("refused-data-size-2-31-block-align-negative", with([](WavFields& s) {
        s.dataSize = 0x80000000;
        s.blockAlign = 0xFFFE;
      }));
  // One 16-bit sample is 2 bytes, half of a stereo frame.
  add("refused-data-less-than-a-frame", with([](WavFields& s) {
        s.channels = 2;
        s.data = Samples16({5});
      }));
  // In `good` the format chunk ends at byte 36, the data chunk's id at 40 and its size at 44. The
  // cuts here and in the next four seeds fall at or between those points.
  add("refused-no-data-chunk", good.substr(0, 36) + Chunk("LIST", "abc"), "");
  add("refused-end-in-chunk-id", good.substr(0, 38), "");
  add("refused-end-in-chunk-size", good.substr(0, 36) + "LIST" + std::string(2, '\x01'), "");
  add("refused-end-before-data-size", good.substr(0, 42), "");
  add("refused-end-after-data-id", good.substr(0, 40), "");
  add("refused-chunk-past-the-end",
      with([](WavFields& s) { s.chunksBefore = Bytes().Text("JUNK").U32(0xFFFFFFFF).str(); }));
  add("refused-fmt-size-huge", with([](WavFields& s) { s.fmtSize = 0x7FFFFFFF; }));
  add("refused-fmt-size-negative", with([](WavFields& s) { s.fmtSize = 0x80000000; }));
  // As a signed number this is -21. The format's body starts at byte 20, so the next chunk would
  // be looked for at -1, before the file.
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
  // By the same walk, size 0 leads to byte 20, where the format tag and channel count are read as
  // an id.
  add("refused-fmt-size-0", with([](WavFields& s) { s.fmtSize = 0; }));
  // fmt size 4: the walk starts at the sample rate, which spells "data"; the
  // byte rate is read as the data size.
  {
    std::string s = with([](WavFields& w) {
      w.fmtSize = 4;
      w.rate = 0x61746164;
    });
    // Byte 28 holds the byte rate. An 8 there is a data size that the file can satisfy, with the
    // data starting at byte 32.
    s.replace(28, 4, Bytes().U32(8).str());
    add("fmt-size-4-rate-spells-data", s);
  }
  // `good`'s samples take 8 bytes, and this and the next two sizes claim far more. Read as signed
  // 32-bit numbers they are the largest, the smallest and -1.
  add("data-cut-short", with([](WavFields& s) { s.dataSize = 0x7FFFFFFF; }));
  add("data-size-2-31", with([](WavFields& s) { s.dataSize = 0x80000000; }));
  add("data-size-all-ones", with([](WavFields& s) { s.dataSize = 0xFFFFFFFF; }));
  add("list-before-fmt", listFirst(12));
  add("junk-first", with([](WavFields& s) { s.chunksFirst = Chunk("JUNK", std::string(28, 0)); }));
  add("bext-first-odd", with([](WavFields& s) {
        s.chunksFirst = PaddedChunk("bext", std::string(603, 'b')) + PaddedChunk("LIST", "x");
        s.fmtSize = 18;
        s.extraFmt = std::string(2, 0);
      }));
  add("rf64", MakeWav([&] {
        WavFields s = fields(24, 2, 44100, 30);
        s.riffId = "RF64";
        s.chunksFirst = Ds64Chunk(s.data.size()) + Chunk("JUNK", "");
        s.dataSize = 0xFFFFFFFF;
        return s;
      }()));
  add("bw64-table", MakeWav([&] {
        WavFields s = fields(16, 1, 8000, 30);
        s.riffId = "BW64";
        // The ds64 gives 40 bytes of data and 20 samples while 60 bytes follow, so the stated size
        // ends before the file does. Its table has one entry, for LIST.
        s.chunksFirst =
            Chunk("ds64", Bytes().U64(0).U64(40).U64(20).U32(1).Text("LIST").U64(2).str());
        s.dataSize = 0xFFFFFFFF;
        return s;
      }()));
  add("rf64-32-bit-size", MakeWav([&] {
        WavFields s = fields(16, 2, 11025, 30);
        s.riffId = "RF64";
        // The 32-bit data size is not all ones here, so by RF64's rule it counts and the huge
        // 64-bit one does not: 40 bytes, 10 of the 30 frames.
        s.chunksFirst = Ds64Chunk(0xFFFFFFFFFFull);
        s.dataSize = 40;
        return s;
      }()));
  add("extensible-behind-junk-fmt-46", MakeWav([&] {
        WavFields s = fields(32, 2, 48000, 30, 3);
        s.formatTag = 0xFFFE;
        // 16 bytes of format, 24 of extension and the 6 of "abcdef", which belong to no field.
        s.fmtSize = 46;
        s.extraFmt = Extension(3, 32, 3) + "abcdef";
        s.chunksFirst = PaddedChunk("JUNK", "j");
        return s;
      }()));
  add("data-cut-inside-a-frame", with([](WavFields& s) {
        s.channels = 2;
        // Five samples are 10 bytes: two whole stereo frames and half of a third.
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
  // G.711 bytes, plain and extensible.
  for (const std::uint16_t tag : {6, 7}) {
    for (int channels : {1, 2, 3}) {
      for (std::uint32_t rate : {7u, 8000u, 44100u}) {
        const std::size_t frames = rate < 8000 ? 3 : 90 / channels + 1;
        control = static_cast<std::uint8_t>(control * 37 + 11);
        const std::string name = std::string(tag == 6 ? "alaw" : "mulaw") + "-" +
                                 std::to_string(channels) + "ch-" + std::to_string(rate) + "hz";
        // Tags 6 and 7 are A-law and mu-law, one byte a sample. The default tag serves here, since
        // the 8-bit signal is used as raw code bytes.
        WavFields g = fields(8, channels, rate, frames);
        g.formatTag = tag;
        add("valid-" + name, MakeWav(g),
            Control(static_cast<std::uint8_t>(control ^ 0x5A), control));
        // `g` is reused for the extensible twin, so the plain file has to be built before this
        // line.
        g.formatTag = 0xFFFE;
        g.fmtSize = 40;
        g.extraFmt = Extension(tag, 8, 0);
        add("valid-extensible-" + name, MakeWav(g), Control(control, control ^ 0x33));
      }
    }
  }
  // Few bytes that ask for much work: 32767 channels of two frames at
  // 2^31 - 1 Hz (one output per channel, whose filter reaches millions of
  // frames beyond the input), and of 200 frames; the last data byte odd, so
  // that the standard output runs too, with the mix on and off.
  for (const std::size_t frames : {2u, 200u}) {
    for (const bool mono : {false, true}) {
      WavFields h;
      h.bits = 8;
      h.channels = 32767;
      h.rate = 0x7FFFFFFF;
      h.data.assign(32767 * frames, '\0');
      // The `| 1` applies to the product and makes every byte odd, the last one included.
      for (std::size_t i = 0; i < h.data.size(); ++i) h.data[i] = static_cast<char>(i * 37 | 1);
      add("hostile-32767ch-" + std::to_string(frames) + "-frames-" + (mono ? "mixed" : "kept"),
          MakeWav(h), Control(0x00, mono ? 0x01 : 0x00));
    }
  }
  add("rate-1-many-channels", MakeWav(fields(8, 40, 1, 2)));
  add("many-channels", MakeWav(fields(16, 300, 8000, 1)));
  return seeds;
}

}  // namespace

// Returns 2 for a wrong command line and 1 at the first file that cannot be written, leaving the
// earlier ones in place. DIR must exist already, since fopen creates no folders.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (const Seed& seed : Seeds()) {
    const std::string path = dir + "/" + seed.name;
    // Binary mode matters on Windows, where text mode would write each 0x0A byte as two.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // The null test comes first, so fwrite never gets a null file. The empty seed passes as well:
    // 0 bytes written equal its size of 0.
    if (f == nullptr ||
        std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), f) != seed.bytes.size()) {
      std::fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
    std::fclose(f);
  }
  return 0;
}
