#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

// libstdc++ built for the Win32 thread model has no std::thread; there the
// reader runs on one thread.
#ifndef TOBRINO_READER_THREADS
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define TOBRINO_READER_THREADS 0
#else
#define TOBRINO_READER_THREADS 1
#endif
#endif
#if TOBRINO_READER_THREADS
#include <system_error>
#include <thread>
#endif

#include "conversion/run.h"
#include "conversion/texts.h"

namespace tobrino {

namespace {

// The not-found message is put together in a buffer of this many bytes.
constexpr std::size_t kNotFoundCapacity = 512;
// Sample data is read in blocks of about this size.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// A SampleBuffer this large has its pages touched on a second thread.
constexpr std::size_t kTouchBytes = std::size_t{16} << 20;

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

struct Layout {
  std::int32_t frames;
  std::int32_t channels;  // in the file
  int bytesPerSample;
  bool mix;
};

// Fresh memory costs a page fault on its first write, and for SampleBuffer
// those faults take about as long as reading and mixing the samples. This
// writes a zero into every page of [begin, end) on a thread of its own,
// while the reader fills the memory before `begin`; the memory is zero
// already, and the reader calls Finish() before it writes at `begin` or
// beyond. Without threads it does nothing.
class PageToucher {
 public:
  static constexpr std::size_t kPageBytes = 4096;  // or a multiple of it

  PageToucher(unsigned char* begin, unsigned char* end) {
#if TOBRINO_READER_THREADS
    if (begin >= end) return;
    try {
      toucher_ = std::thread([begin, end] {
        for (unsigned char* page = begin; page < end; page += kPageBytes) {
          *static_cast<volatile unsigned char*>(page) = 0;
        }
      });
    } catch (const std::system_error&) {
      // No thread: the reader meets the faults itself.
    }
#else
    (void)begin;
    (void)end;
#endif
  }
  PageToucher(const PageToucher&) = delete;
  PageToucher& operator=(const PageToucher&) = delete;
  ~PageToucher() {
    Finish();
  }

  void Finish() {
#if TOBRINO_READER_THREADS
    if (toucher_.joinable()) toucher_.join();
#endif
  }

 private:
#if TOBRINO_READER_THREADS
  std::thread toucher_;
#endif
};

// Reads the packed frames into SampleBuffer block by block, mixing a stereo
// pair as it arrives. What the file fails to deliver stays zero. The pages
// past `touchFrom` values are touched meanwhile on another thread.
void ReadSamples(ByteSource& source, const Layout& layout, std::int16_t* samples,
                 std::size_t values) {
  const std::size_t frameBytes = static_cast<std::size_t>(layout.channels) * layout.bytesPerSample;
  const std::size_t totalFrames = static_cast<std::size_t>(layout.frames);
  // From 16 MiB on, the reader fills the first part while the pages of the
  // rest are touched; the split evens out the two, reading and mixing being
  // the smaller cost.
  const bool touch = values * sizeof(std::int16_t) >= kTouchBytes;
  const std::size_t touchFrom = touch ? values / 100 * 45 : values;
  PageToucher toucher(reinterpret_cast<unsigned char*>(samples + touchFrom),
                      reinterpret_cast<unsigned char*>(samples + values));

  if (layout.bytesPerSample == 2 && !layout.mix && std::endian::native == std::endian::little) {
    // 16-bit samples land directly in place: one read up to the touched
    // part, one for the rest.
    const std::size_t bytes = totalFrames * frameBytes;
    const std::size_t first = std::min(bytes, touchFrom * 2);
    const std::int64_t got = source.Read(samples, first);
    toucher.Finish();
    if (got == static_cast<std::int64_t>(first) && first < bytes) {
      source.Read(reinterpret_cast<unsigned char*>(samples) + first, bytes - first);
    }
    return;
  }

  const std::size_t blockFrames = std::max<std::size_t>(1, kBlockBytes / frameBytes);
  const std::size_t kept = layout.mix ? 1 : static_cast<std::size_t>(layout.channels);
  std::vector<unsigned char> block(blockFrames * frameBytes);
  std::size_t out = 0;  // next SampleBuffer index
  for (std::size_t done = 0; done < totalFrames;) {
    const std::size_t frames = std::min(blockFrames, totalFrames - done);
    const std::size_t want = frames * frameBytes;
    const std::int64_t got = source.Read(block.data(), want);
    const std::size_t arrived = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (arrived < want) std::memset(block.data() + arrived, 0, want - arrived);
    if (out + frames * kept > touchFrom) toucher.Finish();
    const unsigned char* b = block.data();
    if (layout.bytesPerSample == 1) {
      if (layout.mix) {
        for (std::size_t f = 0; f < frames; ++f) {
          samples[out++] = static_cast<std::int16_t>((b[2 * f] + b[2 * f + 1]) / 2);
        }
      } else {
        for (std::size_t x = 0; x < want; ++x) samples[out++] = b[x];
      }
    } else if (layout.mix) {
      for (std::size_t f = 0; f < frames; ++f) {
        const std::int32_t left = static_cast<std::int16_t>(Le16(b + 4 * f));
        const std::int32_t right = static_cast<std::int16_t>(Le16(b + 4 * f + 2));
        samples[out++] = static_cast<std::int16_t>((left + right) / 2);
      }
    } else {
      for (std::size_t x = 0; x < want / 2; ++x) {
        samples[out++] = static_cast<std::int16_t>(Le16(b + 2 * x));
      }
    }
    done += frames;
    if (arrived < want) break;  // the rest stays zero
  }
}

}  // namespace

int LoadWave(Run& run, const char* path) {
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

  Layout layout;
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
  std::int16_t* samples = run.SampleBuffer.data();
  ReadSamples(*file, layout, samples, values);
  std::memcpy(samples + static_cast<std::size_t>(layout.frames) * kept,
              samples + static_cast<std::size_t>(layout.frames - 1) * kept,
              sizeof(std::int16_t) * kept);

  if (layout.mix) format.channels = 1;
  run.waveFormat = format;
  run.InputFrames = layout.frames;
  file.reset();
  return 1;
}

}  // namespace tobrino
