#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "conversion/run.h"
#include "conversion/sample_reading.h"
#include "conversion/texts.h"

namespace tobrino {

namespace {

// The not-found message is put together in a buffer of this many bytes.
constexpr std::size_t kNotFoundCapacity = 512;

std::uint16_t Le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t Le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

WaveFormat ParseHeader(const unsigned char* h) {
  WaveFormat f;
  std::memcpy(f.riffId, h, 4);
  f.riffSize = Le32(h + 4);
  std::memcpy(f.waveId, h + 8, 4);
  std::memcpy(f.fmtId, h + 12, 4);
  f.fmtSize = static_cast<std::int32_t>(Le32(h + 16));
  f.formatTag = Le16(h + 20);
  f.channels = static_cast<std::int16_t>(Le16(h + 22));
  f.sampleRate = static_cast<std::int32_t>(Le32(h + 24));
  f.byteRate = Le32(h + 28);
  f.blockAlign = static_cast<std::int16_t>(Le16(h + 32));
  f.bitsPerSample = Le16(h + 34);
  return f;
}

// The path, shortened at a character boundary where needed, and the text: the
// text itself is never cut.
std::string NotFoundMessage(const char* path, CharWidthFn charWidth) {
  const std::size_t room = kNotFoundCapacity - 1 - (sizeof(text::kNotFoundSuffix) - 1);
  const std::size_t length = std::strlen(path);
  std::size_t keep = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(path);
  while (keep < length) {
    const std::size_t width = charWidth(bytes + keep, length - keep);
    if (keep + width > room) break;
    keep += width;
  }
  return std::string(path, keep) + text::kNotFoundSuffix;
}

// Reads exactly `bytes` bytes; false when fewer arrive.
bool ReadExactly(ByteSource& source, void* into, std::size_t bytes) {
  return source.Read(into, bytes) == static_cast<std::int64_t>(bytes);
}

}  // namespace

int LoadWave(Run& run, const char* path, bool readBeside) {
  std::unique_ptr<ByteSource> file;
  auto fail = [&](const std::string& message) {
    run.platform.dialogs.ShowMessage(run.progressWindow, message.c_str(), text::kCaption,
                                     box::kIconExclamation);
    file.reset();
    run.ending = RunEnding::kLoadFailed;
    FinishRun(run);
    return 0;
  };

  OpenFailure failure = OpenFailure::kNone;
  file = run.platform.files.OpenForReading(path, failure);
  if (!file && failure == OpenFailure::kNotFound) {
    return fail(NotFoundMessage(path, run.platform.charWidth));
  }
  unsigned char header[36];
  if (!file || !ReadExactly(*file, header, sizeof header)) return fail(text::kCannotRead);

  WaveFormat format = ParseHeader(header);
  if (std::memcmp(header, "RIFF", 4) != 0) return fail(text::kNotWave);
  if (std::memcmp(header + 8, "WAVEfmt ", 8) != 0) return fail(text::kNotWave);
  if (format.formatTag != 1) return fail(text::kUnsupported);
  if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return fail(text::kUnsupported);
  if (format.channels < 1) return fail(text::kUnsupported);

  // Chunk walk: from offset 20 + fmt size, ids and sizes up to "data".
  if (!file->Move(std::int64_t{format.fmtSize} - 16)) return fail(text::kNotWave);
  unsigned char field[4];
  for (;;) {
    if (!ReadExactly(*file, field, 4)) return fail(text::kNotWave);
    if (std::memcmp(field, "data", 4) == 0) break;
    if (!ReadExactly(*file, field, 4)) return fail(text::kNotWave);
    if (!file->Move(std::int64_t{Le32(field)})) return fail(text::kNotWave);
  }
  if (!ReadExactly(*file, field, 4)) return fail(text::kNotWave);
  const std::int32_t dataSize = static_cast<std::int32_t>(Le32(field));
  if (format.blockAlign == 0) return fail(text::kNotWave);

  SampleLayout layout;
  layout.channels = format.channels;
  layout.bytesPerSample = format.bitsPerSample / 8;
  layout.mix = run.settings.ConvertToMono != 0 && format.channels == 2;
  // Never more frames than the file holds after the data size.
  const std::int64_t frameBytes = std::int64_t{layout.channels} * layout.bytesPerSample;
  const std::int64_t present = std::max<std::int64_t>(0, file->Size() - file->Position());
  const std::int64_t frames =
      std::min<std::int64_t>(std::int64_t{dataSize} / format.blockAlign, present / frameBytes);
  if (frames < 1 || frames > INT32_MAX) return fail(text::kNotWave);
  layout.frames = static_cast<std::int32_t>(frames);

  const std::int32_t kept = layout.mix ? 1 : layout.channels;
  const std::size_t values = (static_cast<std::size_t>(layout.frames) + 1) * kept;
  if (!run.SampleBuffer.Allocate(values)) return fail(text::kOutOfMemory);
  // From here on nothing can fail: a read that falls short leaves zeros.
  run.reading = std::make_unique<SampleReading>(std::move(file), layout, run.SampleBuffer.data());
  if (!readBeside) {
    run.reading->Finish();
    run.reading.reset();
  }

  if (layout.mix) format.channels = 1;
  run.waveFormat = format;
  run.InputFrames = layout.frames;
  return 1;
}

}  // namespace tobrino
