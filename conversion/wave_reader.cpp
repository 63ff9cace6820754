#include "conversion/wave_reader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "conversion/frame_map.h"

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
// passed beyond its first bytes. Bytes read ahead to see whether a frame
// follows the header are kept for the reads after it.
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
    if (done < bytes && !PassTo(position_)) return failed_ ? -1 : static_cast<std::int64_t>(done);
    while (done < bytes) {
      const std::int64_t got = Take(p + done, bytes - done);
      if (got < 0) return -1;
      if (got == 0) break;
      Took(p + done, got);
      done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
  }
  // The bytes kept or read ahead first, as Read gives them; then the
  // stream's own, as it gives them in time.
  std::int64_t ReadWithin(void* into, std::size_t bytes, int milliseconds, bool& ended) override {
    ended = false;
    const std::size_t held = Held();
    if (held > 0 || position_ > read_) return Read(into, held > 0 ? std::min(bytes, held) : bytes);
    auto* p = static_cast<unsigned char*>(into);
    const std::int64_t got = stream_->ReadWithin(p, bytes, milliseconds, ended);
    if (got < 0) {
      failed_ = true;
      return -1;
    }
    Took(p, got);
    return got;
  }
  std::optional<std::string> ReadFailure() override { return stream_->ReadFailure(); }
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

  // Whether `bytes` bytes follow the position, read ahead where the stream
  // has not given them yet.
  bool Holds(std::size_t bytes) {
    if (!PassTo(position_)) return false;
    // Bytes between the position and those taken lie among the kept ones.
    const auto inKept = static_cast<std::size_t>(read_ - position_);
    if (bytes <= inKept) return true;
    const std::size_t want = bytes - inKept;
    if (ahead_.size() - aheadAt_ >= want) return true;
    ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(aheadAt_));
    aheadAt_ = 0;
    const std::size_t have = ahead_.size();
    ahead_.resize(want);
    std::size_t got = have;
    while (got < want) {
      const std::int64_t n = stream_->Read(ahead_.data() + got, want - got);
      failed_ = failed_ || n < 0;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ahead_.resize(got);
    return got == want;
  }

 private:
  static constexpr std::int64_t kKeep = 64;

  // The next bytes of the stream: those read ahead first.
  std::int64_t Take(unsigned char* into, std::size_t bytes) {
    if (aheadAt_ < ahead_.size()) {
      const std::size_t n = std::min(bytes, ahead_.size() - aheadAt_);
      std::memcpy(into, ahead_.data() + aheadAt_, n);
      aheadAt_ += n;
      return static_cast<std::int64_t>(n);
    }
    const std::int64_t got = stream_->Read(into, bytes);
    failed_ = failed_ || got < 0;
    return got;
  }
  // `got` bytes taken into `p`, read at the position.
  void Took(const unsigned char* p, std::int64_t got) {
    Keep(p, static_cast<std::size_t>(got));
    position_ += got;
    read_ += got;
  }
  // The bytes that follow the position without the stream: kept ones, then
  // those read ahead. None while a move forward is still to be made.
  std::size_t Held() const {
    if (position_ > read_) return 0;
    return static_cast<std::size_t>(read_ - position_) + (ahead_.size() - aheadAt_);
  }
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
      const std::int64_t got = Take(scratch, n);
      if (got <= 0) return false;
      Keep(scratch, static_cast<std::size_t>(got));
      read_ += got;
    }
    return true;
  }

  std::unique_ptr<ByteSource> stream_;
  unsigned char first_[kKeep];
  std::int64_t kept_ = 0;             // bytes of the stream's start in first_
  std::int64_t read_ = 0;             // bytes taken from the stream
  std::int64_t position_ = 0;         // where the next read begins
  std::vector<unsigned char> ahead_;  // bytes read ahead, from aheadAt_ on not yet taken
  std::size_t aheadAt_ = 0;
  bool failed_ = false;  // a read of the stream failed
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

// What the first chunks say besides WaveFormat's fields.
struct Framing {
  bool rf64 = false;
  std::int64_t fmtSize = 0;        // where the chunk walk starts, from the fmt body
  std::uint64_t longDataSize = 0;  // ds64's
};

// Checks the RIFF and WAVE ids of `header` (its first 36 bytes) and makes it
// the header as if "fmt " stood right after "WAVE": the fields that
// WaveFormat holds. Where it does, the fmt size keeps its old meaning of
// where the chunk walk starts, even below 16 or at odd sizes. The file then
// stands at the end of the fmt body's first 16 bytes.
Refusal ReadFraming(ByteSource& file, unsigned char* header, Framing& framing) {
  // RF64 and BW64 are RIFF with the sizes that do not fit 32 bits in a "ds64"
  // chunk right after "WAVE".
  const bool rf64 = IdIs(header, "RF64") || IdIs(header, "BW64");
  if (!rf64 && !IdIs(header, "RIFF")) return Refusal::kNotWave;
  if (!IdIs(header + 8, "WAVE")) return Refusal::kNotWave;
  framing.rf64 = rf64;
  framing.fmtSize = static_cast<std::int32_t>(Le32(header + 16));
  if (!rf64 && IdIs(header + 12, "fmt ")) return Refusal::kNone;
  std::int64_t walkFrom = 12;
  if (rf64) {
    if (!IdIs(header + 12, "ds64")) return Refusal::kNotWave;
    const std::uint32_t ds64Size = Le32(header + 16);
    // Its fixed part: the RIFF size, the data size, the sample count and
    // the length of a table of other sizes (not needed: only the data
    // chunk's size is taken from here).
    if (ds64Size < 28) return Refusal::kNotWave;
    framing.longDataSize = Le64(header + 28);
    walkFrom = 20 + std::int64_t{ds64Size} + (ds64Size & 1);
  }
  std::uint32_t size = 0;
  if (!file.Move(walkFrom - file.Position()) || !FindFormatChunk(file, size)) {
    return Refusal::kNotWave;
  }
  if (size < 16 || !ReadExactly(file, header + 20, 16)) return Refusal::kNotWave;
  std::memcpy(header + 12, "fmt ", 4);
  for (int i = 0; i < 4; ++i) header[16 + i] = static_cast<unsigned char>(size >> (8 * i));
  framing.fmtSize = size;
  return Refusal::kNone;
}

bool TagIsRead(std::uint16_t tag) {
  return tag == kTagPcm || tag == kTagFloat || tag == kTagALaw || tag == kTagMuLaw;
}

// kUnsupported, with `field` set to what stands in the way.
Refusal Unsupported(FormatField& field, FormatField::Kind kind, std::int64_t value,
                    std::uint16_t tag = 0) {
  field = FormatField{kind, value, tag};
  return Refusal::kUnsupported;
}

// The encoding of the samples, from the format tag or an extensible fmt's
// sub-format; `fmtRead` counts the bytes of the fmt body read. A format
// that is not read says which field stands in the way in `field`.
Refusal ReadEncoding(ByteSource& file, const WaveFormat& format, std::int64_t fmtSize,
                     std::int64_t& fmtRead, SampleEncoding& encoding, FormatField& field) {
  using Kind = FormatField::Kind;
  std::uint16_t tag = format.formatTag;
  if (tag == kTagExtensible) {
    // Without its extension the format does not say what the samples are.
    if (fmtSize < 16 + std::int64_t{kExtensionBytes})
      return Unsupported(field, Kind::kSubFormat, -1);
    unsigned char extension[kExtensionBytes];
    if (!ReadExactly(file, extension, sizeof extension)) return Refusal::kNotWave;
    fmtRead += kExtensionBytes;
    if (Le16(extension) < 22) return Unsupported(field, Kind::kSubFormat, -1);
    const unsigned char* guid = extension + 8;
    if (std::memcmp(guid + 2, kGuidAfterTag, sizeof kGuidAfterTag) != 0) {
      return Unsupported(field, Kind::kSubFormat, -1);
    }
    tag = Le16(guid);
    if (!TagIsRead(tag)) return Unsupported(field, Kind::kSubFormat, tag);
  }
  if (!TagIsRead(tag)) return Unsupported(field, Kind::kFormatTag, tag);
  if (!EncodingOf(tag, format.bitsPerSample, encoding)) {
    return Unsupported(field, Kind::kBitsPerSample, format.bitsPerSample, tag);
  }
  if (format.channels < 1) return Unsupported(field, Kind::kChannels, format.channels);
  return Refusal::kNone;
}

// The chunk walk from the end of the fmt body: ids and sizes up to "data",
// then its size (ds64's where it says 0xFFFFFFFF in RF64). The file then
// stands at the first sample.
Refusal WalkToData(ByteSource& file, const Framing& framing, std::int64_t fmtRead,
                   std::uint64_t& dataSize, bool& toTheEnd) {
  if (!file.Move(framing.fmtSize - fmtRead)) return Refusal::kNotWave;
  unsigned char field[4];
  for (;;) {
    if (!ReadExactly(file, field, 4)) return Refusal::kNotWave;
    if (IdIs(field, "data")) break;
    if (!ReadExactly(file, field, 4)) return Refusal::kNotWave;
    if (!file.Move(std::int64_t{Le32(field)})) return Refusal::kNotWave;
  }
  if (!ReadExactly(file, field, 4)) return Refusal::kNotWave;
  dataSize = Le32(field);
  const bool longSize = framing.rf64 && dataSize == 0xFFFFFFFF;
  if (longSize) dataSize = framing.longDataSize;
  // A recorder that could not come back to write the size leaves 0, or
  // 0xFFFFFFFF when it wrote to a stream: the samples run to the end.
  toTheEnd = dataSize == 0 || (!longSize && dataSize == 0xFFFFFFFF);
  return Refusal::kNone;
}

// Reads the header of the file opened in `input.file`, up to its first
// sample, and fills `input` in.
Refusal OpenWave(FileSystem& files, const char* path, bool mix, WaveInput& input) {
  OpenFailure failure;
  input.file = files.OpenForReading(path, failure);
  if (!input.file && failure.kind == OpenFailure::Kind::kNotFound) return Refusal::kNotFound;
  input.reason = std::move(failure.reason);
  const bool stream = input.file && !input.file->Seekable();
  StreamStart* start = nullptr;
  if (stream) {
    auto wrapped = std::make_unique<StreamStart>(std::move(input.file));
    start = wrapped.get();
    input.file = std::move(wrapped);
  }
  unsigned char header[36];
  if (!input.file || !ReadExactly(*input.file, header, sizeof header)) return Refusal::kCannotRead;
  input.reason.clear();
  ByteSource& file = *input.file;

  Framing framing;
  Refusal why = ReadFraming(file, header, framing);
  if (why != Refusal::kNone) return why;
  WaveFormat format = ParseHeader(header);
  std::int64_t fmtRead = 16;  // bytes of the fmt body read so far
  SampleEncoding encoding = SampleEncoding::kSigned16;
  why = ReadEncoding(file, format, framing.fmtSize, fmtRead, encoding, input.unsupported);
  if (why != Refusal::kNone) return why;
  std::uint64_t dataSize = 0;
  bool toTheEnd = false;
  why = WalkToData(file, framing, fmtRead, dataSize, toTheEnd);
  if (why != Refusal::kNone) return why;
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
    const std::int64_t present = std::max<std::int64_t>(0, file.Size() - file.Position());
    frames = static_cast<std::int64_t>(
        std::min<std::uint64_t>(claimed, static_cast<std::uint64_t>(present / frameBytes)));
    // Whole frames that the data claims and the file does not hold.
    if (!toTheEnd && static_cast<std::uint64_t>(frames) < claimed) {
      input.missingBytes = dataSize - static_cast<std::uint64_t>(present);
    }
  }
  // Less than one whole frame holds no sound: a stream's first frame is read
  // ahead to tell, as the size of a file tells.
  if (frames < 1 || (stream && !start->Holds(layout.FrameBytes()))) return Refusal::kNotWave;
  layout.frames = frames;

  // Wider samples and G.711 bytes arrive as 16-bit values.
  if (layout.SixteenBit()) format.bitsPerSample = 16;
  if (layout.mix) format.channels = 1;
  input.format = format;
  input.layout = layout;
  input.dataOffset = file.Position();
  input.stream = stream;
  input.toTheEnd = toTheEnd;
  input.dataSize = toTheEnd ? 0 : dataSize;
  return Refusal::kNone;
}

}  // namespace

WaveInput LoadWave(FileSystem& files, const char* path, bool mix) {
  WaveInput input;
  input.refusal = OpenWave(files, path, mix, input);
  if (input.refusal != Refusal::kNone) {
    // A read that failed is told as what it is, whatever the header it cut
    // short looked like.
    if (input.file) {
      if (const std::optional<std::string> failure = input.file->ReadFailure()) {
        input.refusal = Refusal::kCannotRead;
        input.reason = *failure;
        input.unsupported = {};
      }
    }
    input.file.reset();
  }
  return input;
}

}  // namespace tobrino
