#include "conversion/wave_reader.h"

#include <algorithm>
#include <cstring>

#include "conversion/resampler.h"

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

std::uint64_t Le64(const unsigned char* p) {
  return std::uint64_t{Le32(p)} | std::uint64_t{Le32(p + 4)} << 32;
}

bool IdIs(const unsigned char* p, const char* id) {
  return std::memcmp(p, id, 4) == 0;
}

// The extension that follows the 16 bytes of an extensible fmt body: cbSize,
// valid bits, channel mask and the sub-format GUID.
constexpr std::size_t kExtensionBytes = 24;
// What every sub-format GUID of a plain format tag has after the tag itself
// (xxxx0000-0000-0010-8000-00AA00389B71 as stored).
constexpr unsigned char kGuidAfterTag[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The encoding of a plain format tag and its bits per sample; false for a
// combination that is not read.
bool EncodingOf(std::uint16_t tag, std::uint16_t bits, SampleEncoding& encoding) {
  for (const KnownFormat& known : kKnownFormats) {
    if (known.tag == tag && known.bits == bits) {
      encoding = known.encoding;
      return true;
    }
  }
  return false;
}

// A stream read from its start as a file: the header's fields are read in an
// order of their own, which moves back over the first bytes (a fmt size
// below 16, a "fmt " chunk behind others), so those are kept; a move
// forward is made by reading on at the next read. It reaches nothing it has
// passed beyond its first bytes.
class StreamStart final : public ByteSource {
 public:
  explicit StreamStart(std::unique_ptr<ByteSource> stream) : stream_(std::move(stream)) {}

  std::int64_t Read(void* into, std::size_t bytes) override {
    auto* p = static_cast<unsigned char*>(into);
    std::size_t done = 0;
    if (position_ < kept_) {
      const auto n = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(bytes), kept_ - position_));
      std::memcpy(p, first_ + position_, n);
      done += n;
      position_ += static_cast<std::int64_t>(n);
    }
    if (done < bytes && !PassTo(position_)) return done > 0 ? static_cast<std::int64_t>(done) : -1;
    while (done < bytes) {
      const std::int64_t got = stream_->Read(p + done, bytes - done);
      if (got <= 0) break;
      Keep(p + done, static_cast<std::size_t>(got));
      done += static_cast<std::size_t>(got);
      position_ += got;
      read_ += got;
    }
    return static_cast<std::int64_t>(done);
  }
  bool Move(std::int64_t distance) override {
    const std::int64_t target = position_ + distance;
    // Back only as far as the kept bytes reach.
    if (target < 0 || (target < read_ && read_ > kept_)) return false;
    position_ = target;
    return true;
  }
  std::int64_t Position() override { return position_; }
  std::int64_t Size() override { return -1; }
  std::int64_t ReadAt(std::int64_t, void*, std::size_t) override { return -1; }
  bool Seekable() override { return false; }

 private:
  static constexpr std::int64_t kKeep = 64;

  void Keep(const unsigned char* p, std::size_t n) {
    const auto room = static_cast<std::size_t>(std::max<std::int64_t>(0, kKeep - kept_));
    if (read_ != kept_ || room == 0) return;
    const std::size_t k = std::min(room, n);
    std::memcpy(first_ + kept_, p, k);
    kept_ += static_cast<std::int64_t>(k);
  }
  // Reads on and drops what lies before `target`; false when the stream ends
  // before it.
  bool PassTo(std::int64_t target) {
    unsigned char scratch[4096];
    while (read_ < target) {
      const auto n = static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(sizeof scratch), target - read_));
      const std::int64_t got = stream_->Read(scratch, n);
      if (got <= 0) return false;
      Keep(scratch, static_cast<std::size_t>(got));
      read_ += got;
    }
    return true;
  }

  std::unique_ptr<ByteSource> stream_;
  unsigned char first_[kKeep];
  std::int64_t kept_ = 0;      // bytes of the stream's start in first_
  std::int64_t read_ = 0;      // bytes taken from the stream
  std::int64_t position_ = 0;  // where the next read begins
};

// Walks the chunks from the current position, each padded to an even size,
// up to the "fmt " chunk, and leaves the file at its body. False at the end of
// the file, or at a "data" chunk, which cannot come before the format.
bool FindFormatChunk(ByteSource& file, std::uint32_t& fmtSize) {
  unsigned char head[8];
  for (;;) {
    if (!ReadExactly(file, head, sizeof head)) return false;
    const std::uint32_t size = Le32(head + 4);
    if (IdIs(head, "fmt ")) {
      fmtSize = size;
      return true;
    }
    if (IdIs(head, "data")) return false;
    if (!file.Move(std::int64_t{size} + (size & 1))) return false;
  }
}

Refusal OpenWave(FileSystem& files, const char* path, bool mix, WaveInput& input) {
  OpenFailure failure;
  std::unique_ptr<ByteSource> file = files.OpenForReading(path, failure);
  if (!file && failure.kind == OpenFailure::Kind::kNotFound) return Refusal::kNotFound;
  input.reason = std::move(failure.reason);
  const bool stream = file && !file->Seekable();
  if (stream) file = std::make_unique<StreamStart>(std::move(file));
  unsigned char header[36];
  if (!file || !ReadExactly(*file, header, sizeof header)) return Refusal::kCannotRead;
  input.reason.clear();

  // RF64 and BW64 are RIFF with the sizes that do not fit 32 bits in a "ds64"
  // chunk right after "WAVE".
  const bool rf64 = IdIs(header, "RF64") || IdIs(header, "BW64");
  if (!rf64 && !IdIs(header, "RIFF")) return Refusal::kNotWave;
  if (!IdIs(header + 8, "WAVE")) return Refusal::kNotWave;

  // `header` becomes the header as if "fmt " stood right after "WAVE": the
  // fields that WaveFormat holds. Where it does, the fmt size keeps its old
  // meaning of where the chunk walk starts, even below 16 or at odd sizes.
  const bool fmtFirst = !rf64 && IdIs(header + 12, "fmt ");
  std::int64_t fmtSize = static_cast<std::int32_t>(Le32(header + 16));
  std::uint64_t longDataSize = 0;
  if (!fmtFirst) {
    std::int64_t walkFrom = 12;
    if (rf64) {
      if (!IdIs(header + 12, "ds64")) return Refusal::kNotWave;
      const std::uint32_t ds64Size = Le32(header + 16);
      // Its fixed part: the RIFF size, the data size, the sample count and
      // the length of a table of other sizes (not needed: only the data
      // chunk's size is taken from here).
      if (ds64Size < 28) return Refusal::kNotWave;
      longDataSize = Le64(header + 28);
      walkFrom = 20 + std::int64_t{ds64Size} + (ds64Size & 1);
    }
    std::uint32_t size = 0;
    if (!file->Move(walkFrom - file->Position()) || !FindFormatChunk(*file, size)) {
      return Refusal::kNotWave;
    }
    if (size < 16 || !ReadExactly(*file, header + 20, 16)) return Refusal::kNotWave;
    std::memcpy(header + 12, "fmt ", 4);
    for (int i = 0; i < 4; ++i) header[16 + i] = static_cast<unsigned char>(size >> (8 * i));
    fmtSize = size;
  }

  WaveFormat format = ParseHeader(header);
  std::uint16_t tag = format.formatTag;
  std::int64_t fmtRead = 16;  // bytes of the fmt body read so far
  if (tag == kTagExtensible) {
    // Without its extension the format does not say what the samples are.
    if (fmtSize < 16 + std::int64_t{kExtensionBytes}) return Refusal::kUnsupported;
    unsigned char extension[kExtensionBytes];
    if (!ReadExactly(*file, extension, sizeof extension)) return Refusal::kNotWave;
    fmtRead += kExtensionBytes;
    if (Le16(extension) < 22) return Refusal::kUnsupported;
    const unsigned char* guid = extension + 8;
    if (std::memcmp(guid + 2, kGuidAfterTag, sizeof kGuidAfterTag) != 0) {
      return Refusal::kUnsupported;
    }
    tag = Le16(guid);
    if (tag != kTagPcm && tag != kTagFloat && tag != kTagALaw && tag != kTagMuLaw) {
      return Refusal::kUnsupported;
    }
  }
  SampleEncoding encoding = SampleEncoding::kSigned16;
  if (!EncodingOf(tag, format.bitsPerSample, encoding)) return Refusal::kUnsupported;
  if (format.channels < 1) return Refusal::kUnsupported;

  // Chunk walk: from the end of the fmt body, ids and sizes up to "data".
  if (!file->Move(fmtSize - fmtRead)) return Refusal::kNotWave;
  unsigned char field[4];
  for (;;) {
    if (!ReadExactly(*file, field, 4)) return Refusal::kNotWave;
    if (IdIs(field, "data")) break;
    if (!ReadExactly(*file, field, 4)) return Refusal::kNotWave;
    if (!file->Move(std::int64_t{Le32(field)})) return Refusal::kNotWave;
  }
  if (!ReadExactly(*file, field, 4)) return Refusal::kNotWave;
  std::uint64_t dataSize = Le32(field);
  const bool longSize = rf64 && dataSize == 0xFFFFFFFF;
  if (longSize) dataSize = longDataSize;
  // A recorder that could not come back to write the size leaves 0, or
  // 0xFFFFFFFF when it wrote to a stream: the samples run to the end.
  const bool toTheEnd = dataSize == 0 || (!longSize && dataSize == 0xFFFFFFFF);
  // A block align of 0x8000 or more counts as negative, and so no frame.
  if (format.blockAlign < 1) return Refusal::kNotWave;

  SampleLayout layout;
  layout.channels = format.channels;
  layout.encoding = encoding;
  layout.bytesPerSample = encoding == SampleEncoding::kALaw || encoding == SampleEncoding::kMuLaw
                              ? 1
                              : format.bitsPerSample / 8;
  layout.mix = mix && format.channels >= 2;
  const auto frameBytes = static_cast<std::int64_t>(layout.FrameBytes());
  const std::uint64_t claimed =
      toTheEnd ? UINT64_MAX : dataSize / static_cast<std::uint64_t>(format.blockAlign);
  std::int64_t frames = 0;
  if (stream) {
    // As many as the stream gives, up to what the header claims.
    frames = static_cast<std::int64_t>(
        std::min<std::uint64_t>(claimed, static_cast<std::uint64_t>(kMaxInputFrames) + 1));
  } else {
    // Never more frames than the file holds after the data size.
    const std::int64_t present = std::max<std::int64_t>(0, file->Size() - file->Position());
    frames = static_cast<std::int64_t>(
        std::min<std::uint64_t>(claimed, static_cast<std::uint64_t>(present / frameBytes)));
  }
  if (frames < 1) return Refusal::kNotWave;
  layout.frames = frames;

  // Wider samples and G.711 bytes arrive as 16-bit values.
  if (layout.SixteenBit()) format.bitsPerSample = 16;
  if (layout.mix) format.channels = 1;
  input.format = format;
  input.layout = layout;
  input.dataOffset = file->Position();
  input.file = std::move(file);
  input.stream = stream;
  input.toTheEnd = toTheEnd;
  return Refusal::kNone;
}

}  // namespace

WaveInput LoadWave(FileSystem& files, const char* path, bool mix) {
  WaveInput input;
  input.refusal = OpenWave(files, path, mix, input);
  if (input.refusal != Refusal::kNone) input.file.reset();
  return input;
}

}  // namespace tobrino
