// Reading a WAV file's header up to the first sample. The reader says
// nothing: it returns what it read, or why it refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "conversion/platform.h"
#include "conversion/refusal.h"
#include "conversion/sample_decoding.h"

namespace tobrino {

// The first 36 bytes of the WAV file as read.
struct WaveFormat {
  char riffId[4];
  std::uint32_t riffSize;
  char waveId[4];
  char fmtId[4];
  std::int32_t fmtSize;
  std::uint16_t formatTag;
  std::int16_t channels;
  std::int32_t sampleRate;
  std::uint32_t byteRate;
  std::int16_t blockAlign;
  std::uint16_t bitsPerSample;
};

// What the header of a WAV file says, and the file, open.
struct WaveInput {
  // kNone when the rest is filled in.
  Refusal refusal = Refusal::kNone;
  // kCannotRead of a file that could not be opened or read: the platform's
  // own words.
  std::string reason;
  // kUnsupported: the field that stands in the way, and its value.
  FormatField unsupported;
  // As read, a fmt chunk behind other chunks as if it stood at byte 12; 1
  // channel after a stereo mix, 16 bits per sample for samples reduced from
  // wider ones. The format tag stays as read (0xFFFE for extensible).
  WaveFormat format{};
  // How the samples are packed, and how many frames: for a stream the most
  // the header lets it give (it tells how many by ending).
  SampleLayout layout;
  std::int64_t dataOffset = 0;  // where the first sample is
  // The file, or a stream (which cannot seek), standing at the first sample.
  std::unique_ptr<ByteSource> file;
  bool stream = false;
  // The data size was 0 or 0xFFFFFFFF: the samples run to the end.
  bool toTheEnd = false;
  // The bytes of sample data the header claims (not toTheEnd).
  std::uint64_t dataSize = 0;
  // A file that ends before its data does, whole frames of it missing: the
  // bytes of it that are not there (the whole frames that are there are
  // converted). A stream tells this only once it has ended.
  std::uint64_t missingBytes = 0;
};

// The sample formats that are read: a format tag and its bits per sample.
struct KnownFormat {
  std::uint16_t tag;
  std::uint16_t bits;
  SampleEncoding encoding;
};
inline constexpr std::uint16_t kTagPcm = 1;
inline constexpr std::uint16_t kTagFloat = 3;
inline constexpr std::uint16_t kTagALaw = 6;
inline constexpr std::uint16_t kTagMuLaw = 7;
inline constexpr std::uint16_t kTagExtensible = 0xFFFE;
inline constexpr KnownFormat kKnownFormats[] = {
    {kTagPcm, 8, SampleEncoding::kUnsigned8},  {kTagPcm, 16, SampleEncoding::kSigned16},
    {kTagPcm, 24, SampleEncoding::kSigned24},  {kTagPcm, 32, SampleEncoding::kSigned32},
    {kTagFloat, 32, SampleEncoding::kFloat32}, {kTagFloat, 64, SampleEncoding::kFloat64},
    {kTagALaw, 8, SampleEncoding::kALaw},      {kTagMuLaw, 8, SampleEncoding::kMuLaw},
};

// Opens the WAV file at `path` and reads its header and chunk walk, with
// every channel mixed into one when `mix` is set and there are two or more.
// The samples are read later, from the open file, as they are converted.
//
// RIFF, RF64 and BW64; "fmt " right after "WAVE" (its size then tells where
// the chunks after it start, whatever it is) or behind other chunks, each
// padded to an even size; the formats of kKnownFormats, plain or extensible;
// then chunks taken exactly as their sizes say up to "data", whose size is
// unsigned (or the 64-bit one of ds64). A data size of 0 or 0xFFFFFFFF, as a
// recorder that stopped short or wrote to a stream leaves it, means that the
// samples run to the end of the file. A source that cannot seek (a pipe,
// standard input) is read as far as its first sample only, in order: its
// samples follow as they are converted. A read that fails is kCannotRead,
// with the platform's words for it, wherever it fails.
WaveInput LoadWave(FileSystem& files, const char* path, bool mix);

}  // namespace tobrino
