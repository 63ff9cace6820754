// Writes the inputs of a session of the tests under Wine: nothing in them
// needs Windows, so they are made here, natively, before Wine starts.
//
//   make_inputs SESSION
//
// writes SESSION/inputs/NAME.wav for every input, and SESSION/references.txt,
// a line "NAME MONO STANDARD" for each reference the native command is to
// make (ConvertToMono and StandardMuLaw, 0 or 1).
#include "tests/wine/inputs.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "tests/support/wav_builder.h"

namespace wine_e2e {

namespace {

using tobrino::testing::MakeWav;
using tobrino::testing::Samples16;
using tobrino::testing::WavFields;

constexpr int kVoiceRate = 44100;

// A falling chirp on the left, a steady tone with a slow tremolo on the right:
// both channels differ everywhere, so a wrong mix or channel order shows.
std::vector<std::int16_t> VoiceSamples() {
  const int rate = kVoiceRate;
  const int frames = rate * 6 / 10;
  std::vector<std::int16_t> samples;
  for (int f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / rate;
    const double left = std::sin(2 * std::numbers::pi * (880.0 - 600.0 * t) * t) * 26000.0;
    const double right =
        std::sin(2 * std::numbers::pi * 330.0 * t) * (12000.0 + 8000.0 * std::sin(9.0 * t));
    samples.push_back(static_cast<std::int16_t>(left));
    samples.push_back(static_cast<std::int16_t>(right));
  }
  return samples;
}

std::string Voice16Stereo() {
  WavFields s;
  s.channels = 2;
  s.rate = kVoiceRate;
  s.bits = 16;
  s.data = Samples16(VoiceSamples());
  return MakeWav(s);
}

// The voice's samples at 8000 Hz, where every output lies on a frame of its
// own (and the standard output filters nothing).
std::string Voice8kStereo() {
  WavFields s;
  s.channels = 2;
  s.rate = 8000;
  s.bits = 16;
  s.data = Samples16(VoiceSamples());
  return MakeWav(s);
}

// The voice in 24 bits: each sample with a low byte below it that the
// reduction to 16 bits drops again.
std::string Voice24Stereo() {
  tobrino::testing::Bytes data;
  std::uint8_t low = 0;
  for (const std::int16_t v : VoiceSamples()) {
    low = static_cast<std::uint8_t>(low * 73 + 41);
    data.U8(low).U16(static_cast<std::uint16_t>(v));
  }
  WavFields s;
  s.channels = 2;
  s.rate = kVoiceRate;
  s.bits = 24;
  s.data = data.str();
  return MakeWav(s);
}

// The voice as WAVE_FORMAT_EXTENSIBLE 16-bit PCM, behind a JUNK chunk.
std::string VoiceExtensible() {
  WavFields s = tobrino::testing::ExtensibleFields(1, 16, 2);
  s.rate = kVoiceRate;
  s.chunksFirst = tobrino::testing::Chunk("JUNK", std::string(28, '\0'));
  s.data = Samples16(VoiceSamples());
  return MakeWav(s);
}

// Extensible 32-bit float, six channels at 48 kHz: tones a little off the
// 16-bit steps, ties between two steps, full scale and beyond, NaN.
std::string Float6Channels() {
  tobrino::testing::Bytes data;
  const int frames = 4800;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < 6; ++c) {
      const double tone = std::sin(2 * M_PI * (220.0 * (c + 1)) * f / 48000.0) * (0.3 + 0.15 * c);
      float v = static_cast<float>(tone);
      if (c == 4) v = static_cast<float>((std::floor(tone * 20000) + 0.5) / 32768);  // ties
      if (c == 5) v = f % 3 == 0 ? 1.5f : (f % 3 == 1 ? -1.0f : std::nanf(""));
      data.U32(std::bit_cast<std::uint32_t>(v));
    }
  }
  WavFields s = tobrino::testing::ExtensibleFields(3, 32, 6);
  s.extraFmt = tobrino::testing::Extension(3, 32, 0x3F);
  s.rate = 48000;
  s.data = data.str();
  return MakeWav(s);
}

// 8-bit mono at 11025 Hz: a triangle wave over the whole range 0 to 255, with
// a fmt size of 18 (two extra bytes) and a LIST chunk of odd size before the
// data.
std::string Tone8Mono() {
  const int frames = 5513;
  std::string data;
  for (int f = 0; f < frames; ++f) {
    const int phase = (f * 7) % 510;
    data += static_cast<char>(phase < 256 ? phase : 509 - phase);
  }
  WavFields s;
  s.channels = 1;
  s.rate = 11025;
  s.bits = 8;
  s.fmtSize = 18;
  s.extraFmt = std::string(2, '\0');
  s.chunksBefore = tobrino::testing::Chunk("LIST", std::string("INFOISFT\x05\0\0\0wine\0", 17));
  s.data = data;
  return MakeWav(s);
}

// 8-bit mono at 1 Hz, noise over the whole byte range.
std::string Slow(int frames) {
  std::string data;
  std::uint32_t x = 12345;
  for (int f = 0; f < frames; ++f) {
    x = x * 1103515245u + 12345u;
    data += static_cast<char>((x >> 16) & 0xFF);
  }
  WavFields s;
  s.channels = 1;
  s.rate = kSlowRate;
  s.bits = 8;
  s.data = data;
  return MakeWav(s);
}

// A 16-bit header whose first four bytes say RIFX (big-endian).
std::string Rifx() {
  WavFields s;
  s.data = Samples16({0, 100, 200, 300});
  std::string bytes = MakeWav(s);
  bytes[3] = 'X';
  return bytes;
}

std::string WithFormat(std::uint16_t tag, std::uint16_t bits, std::uint16_t channels) {
  WavFields s;
  s.formatTag = tag;
  s.bits = bits;
  s.channels = channels;
  s.blockAlign = 4;
  s.data = std::string(400, '\x11');
  return MakeWav(s);
}

// A JUNK chunk, then the data without any "fmt " before it.
std::string JunkWithoutFormat() {
  tobrino::testing::Bytes b;
  b.Text("RIFF").U32(60).Text("WAVE").Append(tobrino::testing::Chunk("JUNK", "abcd"));
  b.Text("data").U32(4).U16(0).U16(0);
  b.Text("fmt ").U32(16).U16(1).U16(1).U32(8000).U32(16000).U16(2).U16(16);
  return b.str();
}

// A header and fmt chunk, then the file ends before any data chunk.
std::string NoData() {
  tobrino::testing::Bytes b;
  b.Text("RIFF").U32(28).Text("WAVEfmt ").U32(16).U16(1).U16(1).U32(8000).U32(16000);
  b.U16(2).U16(16).Text("LIST").U32(2).Text("xy");
  return b.str();
}

// A tone gliding from 200 Hz to 7 kHz, 16-bit mono at `rate`: the filter of
// the standard output passes its start and stops its end, at rates that take
// each of the filter's ways to its coefficients.
std::string Glide(int rate, int frames) {
  std::vector<std::int16_t> samples;
  double phase = 0.0;
  for (int f = 0; f < frames; ++f) {
    const double hz = 200.0 + 6800.0 * f / frames;
    phase += 2 * std::numbers::pi * hz / rate;
    samples.push_back(static_cast<std::int16_t>(std::sin(phase) * 30000.0));
  }
  WavFields s;
  s.rate = static_cast<std::uint32_t>(rate);
  s.data = Samples16(samples);
  return MakeWav(s);
}

}  // namespace

std::vector<InputFile> MakeInputs() {
  std::vector<InputFile> inputs;
  inputs.push_back({"voice16s", Voice16Stereo(), {0, 1}, {0, 1}});
  inputs.push_back({"tone8m", Tone8Mono(), {1}, {1}});
  inputs.push_back({"voice8k", Voice8kStereo(), {0, 1}, {0, 1}});
  // Rows between kept phases; each output's own row worked out, too long
  // for one sum.
  inputs.push_back({kGlideInputs[0], Glide(47999, 24000), {}, {1}});
  inputs.push_back({kGlideInputs[1], Glide(4000001, 120000), {}, {1}});
  inputs.push_back({"voice24s", Voice24Stereo(), {0, 1}});
  inputs.push_back({"voice_ext", VoiceExtensible(), {0, 1}});
  inputs.push_back({"float6", Float6Channels(), {1}});
  inputs.push_back({kSlowInput, Slow(kSlowFrames), {1}});
  inputs.push_back({kLongInput, Slow(kLongFrames), {}});
  inputs.push_back({"empty", "", {}});
  inputs.push_back({"short", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), {}});
  inputs.push_back({"rifx", Rifx(), {}});
  inputs.push_back({"junk_no_fmt", JunkWithoutFormat(), {}});
  inputs.push_back({"no_data", NoData(), {}});
  inputs.push_back({"float", WithFormat(3, 16, 1), {}});
  inputs.push_back({"extensible", WithFormat(0xFFFE, 16, 1), {}});
  inputs.push_back({"pcm20", WithFormat(1, 20, 1), {}});
  inputs.push_back({"no_channels", WithFormat(1, 16, 0), {}});
  return inputs;
}

}  // namespace wine_e2e

namespace {

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out.fail()) std::fprintf(stderr, "make_inputs: cannot write %s\n", path.c_str());
  return !out.fail();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_inputs SESSION\n");
    return 2;
  }
  const std::filesystem::path session = argv[1];
  std::error_code error;
  std::filesystem::remove_all(session / "inputs", error);
  if (!std::filesystem::create_directories(session / "inputs", error)) {
    std::fprintf(stderr, "make_inputs: cannot create %s/inputs\n", session.c_str());
    return 1;
  }
  std::string list;
  for (const wine_e2e::InputFile& input : wine_e2e::MakeInputs()) {
    if (!WriteFile(session / "inputs" / (std::string(input.name) + ".wav"), input.bytes)) return 1;
    for (const int mono : input.referenceMono) {
      list += std::string(input.name) + " " + std::to_string(mono) + " 0\n";
    }
    for (const int mono : input.standardMono) {
      list += std::string(input.name) + " " + std::to_string(mono) + " 1\n";
    }
  }
  return WriteFile(session / "references.txt", list) ? 0 : 1;
}
