// Reading a WAV file: its header up to the first sample, then its samples
// into SampleBuffer. The reader says nothing: it returns why it refused.
#pragma once

#include <memory>

#include "conversion/platform.h"
#include "conversion/refusal.h"
#include "conversion/run.h"
#include "conversion/sample_decoding.h"

namespace tobrino {

// What the header of a WAV file says, and the file.
struct WaveInput {
  // As read, a fmt chunk behind other chunks as if it stood at byte 12; 1
  // channel after a stereo mix, 16 bits per sample for samples reduced from
  // wider ones. The format tag stays as read (0xFFFE for extensible).
  WaveFormat format{};
  SampleLayout layout;          // how the samples are packed, and how many frames
  std::int64_t dataOffset = 0;  // where the first sample is
  std::unique_ptr<ByteSource> file;
};

// Opens the WAV file at `path` and reads its header and chunk walk, with the
// stereo mix when `mix` is set. Refusal::kNone when `input` is filled.
//
// RIFF, RF64 and BW64; "fmt " right after "WAVE" (its size then tells where
// the chunks after it start, whatever it is) or behind other chunks, each
// padded to an even size; PCM of 8, 16, 24 or 32 bits, float of 32 or 64,
// plain or extensible; then chunks taken exactly as their sizes say up to
// "data", whose size is unsigned (or the 64-bit one of ds64).
Refusal OpenWave(FileSystem& files, const char* path, bool mix, WaveInput& input);

// Opens the WAV file for the run: WaveFormat, InputFrames, and the input
// with its layout, from which the samples are read as they are converted.
// On a refusal nothing of the run has changed.
Refusal LoadWave(Run& run, const char* path);

}  // namespace tobrino
