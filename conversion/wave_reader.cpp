#include "conversion/wave_reader.h"

#include <algorithm>
#include <cstring>

namespace tobrino {

namespace {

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

// Reads exactly `bytes` bytes; false when fewer arrive.
bool ReadExactly(ByteSource& source, void* into, std::size_t bytes) {
  return source.Read(into, bytes) == static_cast<std::int64_t>(bytes);
}

}  // namespace

Refusal OpenWave(FileSystem& files, const char* path, bool mix, WaveInput& input) {
  OpenFailure failure = OpenFailure::kNone;
  std::unique_ptr<ByteSource> file = files.OpenForReading(path, failure);
  if (!file && failure == OpenFailure::kNotFound) return Refusal::kNotFound;
  unsigned char header[36];
  if (!file || !ReadExactly(*file, header, sizeof header)) return Refusal::kCannotRead;

  WaveFormat format = ParseHeader(header);
  if (std::memcmp(header, "RIFF", 4) != 0) return Refusal::kNotWave;
  if (std::memcmp(header + 8, "WAVEfmt ", 8) != 0) return Refusal::kNotWave;
  if (format.formatTag != 1) return Refusal::kUnsupported;
  if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return Refusal::kUnsupported;
  if (format.channels < 1) return Refusal::kUnsupported;

  // Chunk walk: from offset 20 + fmt size, ids and sizes up to "data".
  if (!file->Move(std::int64_t{format.fmtSize} - 16)) return Refusal::kNotWave;
  unsigned char field[4];
  for (;;) {
    if (!ReadExactly(*file, field, 4)) return Refusal::kNotWave;
    if (std::memcmp(field, "data", 4) == 0) break;
    if (!ReadExactly(*file, field, 4)) return Refusal::kNotWave;
    if (!file->Move(std::int64_t{Le32(field)})) return Refusal::kNotWave;
  }
  if (!ReadExactly(*file, field, 4)) return Refusal::kNotWave;
  const std::int32_t dataSize = static_cast<std::int32_t>(Le32(field));
  if (format.blockAlign == 0) return Refusal::kNotWave;

  SampleLayout layout;
  layout.channels = format.channels;
  layout.encoding =
      format.bitsPerSample == 8 ? SampleEncoding::kUnsigned8 : SampleEncoding::kSigned16;
  layout.bytesPerSample = format.bitsPerSample / 8;
  layout.mix = mix && format.channels == 2;
  // Never more frames than the file holds after the data size.
  const auto frameBytes = static_cast<std::int64_t>(layout.FrameBytes());
  const std::int64_t present = std::max<std::int64_t>(0, file->Size() - file->Position());
  const std::int64_t frames =
      std::min<std::int64_t>(std::int64_t{dataSize} / format.blockAlign, present / frameBytes);
  if (frames < 1 || frames > INT32_MAX) return Refusal::kNotWave;
  layout.frames = frames;

  if (layout.mix) format.channels = 1;
  input.format = format;
  input.layout = layout;
  input.dataOffset = file->Position();
  input.file = std::move(file);
  return Refusal::kNone;
}

Refusal LoadWave(Run& run, const char* path) {
  WaveInput input;
  const Refusal refusal =
      OpenWave(run.platform.files, path, run.settings.ConvertToMono != 0, input);
  if (refusal != Refusal::kNone) return refusal;
  run.waveFormat = input.format;
  run.InputFrames = input.layout.frames;
  run.layout = input.layout;
  run.dataOffset = input.dataOffset;
  run.input = std::move(input.file);
  return Refusal::kNone;
}

}  // namespace tobrino
