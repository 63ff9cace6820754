// The conversion run: read the WAV file, bring every channel to 8000 Hz,
// compand it, write the AU file, with progress, abort and end.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion/heap_array.h"
#include "conversion/platform.h"
#include "conversion/refusal.h"
#include "conversion/sample_decoding.h"

namespace tobrino {

struct RunSettings {
  std::int32_t WarnOverWrite = 1;
  std::int32_t Message = 1;
  std::int32_t ConvertToMono = 1;
  // Above 0: a low-pass filter to 8000 Hz and the G.711 segment table instead
  // of the interpolation and the program's own compander. Off unless asked
  // for, so that the output stays what it always was.
  std::int32_t StandardMuLaw = 0;
};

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

// The six fields of the AU header, the numbers in the machine's own order.
struct AuHeader {
  char magic[4];
  std::uint32_t headerSize;
  std::uint32_t dataSize;
  std::uint32_t encoding;
  std::uint32_t sampleRate;
  std::uint32_t channels;
};

// How a file's conversion ended, and how the run ended.
enum class RunEnding {
  kNone,        // still going
  kLoadFailed,  // the input was refused or could not be read
  kRefused,     // the input loaded but cannot be converted (rate, size, name)
  kAborted,     // the user stopped the conversion
  kCancelled,   // the user cancelled while saving
  kFinished,    // the AU file was written
};

// One file of the run, once it has ended.
struct FileResult {
  std::string path;
  RunEnding ending = RunEnding::kNone;
  Refusal refusal = Refusal::kNone;  // kLoadFailed, kRefused: why
  std::string written;               // kFinished: the name of the AU file
};

// Everything one run works with. The platform objects, the settings and the
// two window handles are set before the run starts and only read afterwards;
// RunFlag and ProgressWidth are shared with the progress window's thread.
// The buffers belong to the file being converted.
struct Run {
  Run(const RunPlatform& platform, const RunSettings& settings)
      : platform(platform), settings(settings) {}

  RunPlatform platform;
  RunSettings settings;
  WindowRef progressWindow = 0;
  WindowRef progressFrame = 0;
  // Where the user asked the AU file of a run of one file to be written;
  // empty: beside its input (OutputPathFor).
  std::string outputPath;

  // 1 while the run may go on, 0 once an abort request has been made.
  std::atomic<std::int32_t> RunFlag{0};
  // The bar's right edge in the progress frame's client coordinates.
  std::atomic<std::int32_t> ProgressWidth{0};

  WaveFormat waveFormat{};
  std::int64_t InputFrames = 0;
  // The WAV file, open from LoadWave until its conversion ends: its packed
  // frames of `layout` from byte `dataOffset` on.
  std::unique_ptr<ByteSource> input;
  SampleLayout layout;
  std::int64_t dataOffset = 0;
  // The run's own window of the input while a channel is converted.
  HeapArray<std::int16_t> SampleBuffer;
  std::int32_t OutputFrames = 0;
  HeapArray<std::uint8_t> OutputBuffer;  // OutputFrames * channels bytes
  AuHeader auHeader{};

  // The files ended so far, in order, and how the whole run ended: as its
  // one file ended, or for several files kFinished once any was written
  // (kAborted when the user stopped it).
  std::vector<FileResult> results;
  RunEnding ending = RunEnding::kNone;
};

// The longest output path that the writer's 1024-byte name buffer holds.
inline constexpr std::size_t kMaxOutputPath = 1023;

// The WAV path less a final ".wav" in any letter case, plus ".au".
std::string OutputPathFor(const std::string& wavPath);

// The body of converter mode, run on a thread of its own: converts the files
// one after another in the given order, each beside itself, then ends the
// program through FinishRun, exactly once.
void ConvertFiles(Run& run, const std::vector<std::string>& wavPaths);

// ConvertFiles for one file.
void ConversionRun(Run& run, const char* wavPath);

// Frees the run's buffers and tells the progress window to end the program.
void FinishRun(Run& run);

// Draws the bar: a blue rectangle with a black outline. Returns 0.
int DrawProgressBar(BarCanvas& canvas, SurfaceRef surface, int left, int top, int right,
                    int bottom);

// The progress bar's right edge at input frame k of channel i.
inline std::int32_t MilestoneWidth(std::int32_t right, std::int64_t frames, std::int64_t channel,
                                   std::int64_t k, std::int64_t channels) {
  const std::int64_t p = ((frames * channel + k) * 60) / (frames * channels);
  return static_cast<std::int32_t>((std::int64_t{right} * (p + 20)) / 100);
}

}  // namespace tobrino
