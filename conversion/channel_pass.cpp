#include "conversion/channel_pass.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "conversion/dot_product.h"
#include "conversion/heap_array.h"
#include "conversion/mu_law.h"
#include "conversion/resampler.h"

namespace tobrino {

namespace {

// A window holds about this many bytes of frames: large reads, and few
// enough bytes that every thread's window together stays small.
constexpr std::size_t kWindowBytes = std::size_t{1} << 20;
// ... and frames for no more than about this many outputs, so that the run
// hears of progress, and of an abort request, a moment after it is made,
// however few input frames each second holds.
constexpr std::int64_t kWindowOutputs = std::int64_t{1} << 16;
// More threads than this read no faster, and each takes a window.
constexpr int kMaxThreads = 8;

std::int64_t WindowFrames(const SampleLayout& layout, std::int32_t rate) {
  const auto byBytes = static_cast<std::int64_t>(kWindowBytes / layout.FrameBytes());
  const std::int64_t byOutputs = kWindowOutputs * rate / 8000;
  return std::max<std::int64_t>(1, std::min(byBytes, byOutputs));
}

// 8-bit and little-endian 16-bit frames are read as they lie in the file.
bool DirectlyFromFrames(const SampleLayout& layout) {
  return layout.encoding == SampleEncoding::kUnsigned8 ||
         (layout.encoding == SampleEncoding::kSigned16 &&
          std::endian::native == std::endian::little);
}

// The filter's windows are smaller: each output sums hundreds of samples,
// so that this many frames already keep a thread busy for a while, and their
// samples fit the processor's caches.
constexpr std::int64_t kFilterWindowFrames = std::int64_t{1} << 16;

std::int64_t FilterWindowFrames(const SampleLayout& layout, std::int32_t rate) {
  return std::min(WindowFrames(layout, rate), kFilterWindowFrames);
}

// The filter sums over samples of this many frames at most at a time; its
// window's frames and the reach of the filter on either side fit.
std::int64_t FilterFrames(const SampleLayout& layout, std::int32_t rate, const LowPass& lowPass) {
  return FilterWindowFrames(layout, rate) + 2 * lowPass.chunkTaps();
}

// The half-band filter's values are made this many at a time, from the
// input's frames around them laid out first in a row, then split into the
// even and the odd ones.
constexpr std::int64_t kHalvedPiece = 4096;
constexpr std::int64_t kHalvingInput = 2 * kHalvedPiece + 4 * kHalfBandPairs;
constexpr std::int64_t kHalvingRoom = kHalvingInput + 2 * (kHalvedPiece + 2 * kHalfBandPairs);

// ... and works out the coefficients of up to four outputs at a time.
std::int64_t FilterFloats(const SampleLayout& layout, std::int32_t rate, const LowPass& lowPass) {
  return FilterFrames(layout, rate, lowPass) + 4 * lowPass.chunkTaps() + kHalvingRoom;
}

constexpr std::size_t kFloatAlignment = 32;

// The window's values as SampleBuffer values, without the filter's room.
std::size_t RawWindowValues(const SampleLayout& layout, std::int32_t rate) {
  const std::size_t frames = static_cast<std::size_t>(WindowFrames(layout, rate)) + 1;
  const std::size_t raw = (frames * layout.FrameBytes() + 1) / 2;
  return DirectlyFromFrames(layout) ? raw : raw + frames * layout.KeptChannels();
}

// The filter's room in a window of WindowValues: after the frames, aligned
// for whole vectors.
float* FilterRoom(std::int16_t* window, const SampleLayout& layout, std::int32_t rate) {
  const auto at = reinterpret_cast<std::uintptr_t>(window + RawWindowValues(layout, rate));
  const std::uintptr_t aligned = (at + kFloatAlignment - 1) / kFloatAlignment * kFloatAlignment;
  return reinterpret_cast<float*>(aligned);
}

// A filtered value, in 16-bit steps, as the encoder takes it: rounded to the
// nearest whole number, half to even (adding and taking away 1.5 * 2^23
// leaves no fraction: a sum of samples by coefficients whose magnitudes add
// up to less than 64 stays far below 2^22), then clamped to the 16-bit range,
// which gives what clamping first would, the limits being whole.
[[gnu::always_inline]] inline std::uint8_t StandardByte(float v) {
  const int whole = static_cast<int>((v + 12582912.0f) - 12582912.0f);
  return MuLawByte(static_cast<std::int16_t>(std::clamp(whole, -32768, 32767)));
}

// Output x as a position in the filter's frames: x * rate = denominator *
// whole + part, 0 <= part < denominator, kept up to date by additions.
class Position {
 public:
  Position(std::int64_t rate, std::int64_t denominator, std::int64_t x)
      : denominator_(denominator),
        wholeStep_(rate / denominator),
        partStep_(rate % denominator),
        whole_(x * rate / denominator),
        part_(x * rate % denominator) {}
  std::int64_t whole() const { return whole_; }
  std::int64_t part() const { return part_; }
  void Advance() {
    part_ += partStep_;
    // Arithmetic, not a branch: the carry comes irregularly.
    const std::int64_t carry = part_ >= denominator_ ? 1 : 0;
    part_ -= denominator_ * carry;
    whole_ += wholeStep_ + carry;
  }

 private:
  std::int64_t denominator_, wholeStep_, partStep_;
  std::int64_t whole_, part_;
};

class Pass {
 public:
  explicit Pass(const ChannelPass& pass)
      : pass_(pass),
        layout_(pass.reader->layout()),
        map_(layout_.frames, pass.rate, pass.outputFrames),
        rawFrames_(WindowFrames(layout_, pass.rate) + 1),
        windowFrames_(pass.lowPass ? FilterWindowFrames(layout_, pass.rate)
                                   : WindowFrames(layout_, pass.rate)),
        windows_((layout_.frames + windowFrames_ - 1) / windowFrames_),
        converted_(new std::atomic<bool>[static_cast<std::size_t>(windows_)]),
        kernel_(ChosenDotKernel()) {
    for (std::int64_t w = 0; w < windows_; ++w) converted_[w].store(false);
  }

  std::int64_t windows() const { return windows_; }
  std::int64_t WindowOf(std::int64_t frame) const { return frame / windowFrames_; }

  // Takes windows that no thread has taken yet and converts them, until
  // none is left or the pass stops.
  void TakeWindows(std::int16_t* buffer) {
    while (!stop_.load(std::memory_order_relaxed)) {
      if (!TakeOne(buffer)) return;
    }
  }

  // Converts the next window that no thread has taken; false when none is left.
  bool TakeOne(std::int16_t* buffer) {
    const std::int64_t w = next_.fetch_add(1, std::memory_order_relaxed);
    if (w >= windows_) return false;
    Convert(w, buffer);
    converted_[w].store(true, std::memory_order_release);
    const std::int64_t finished = finished_.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (finishedCount_) finishedCount_->Raise(finished);
    return true;
  }

  bool Converted(std::int64_t w) const { return converted_[w].load(std::memory_order_acquire); }
  std::int64_t Finished() const { return finished_.load(std::memory_order_acquire); }
  void WaitForMore(std::int64_t seen) { finishedCount_->WaitFor(seen + 1); }

  void UseCount(std::unique_ptr<ReadyCount> count) { finishedCount_ = std::move(count); }
  void Stop() { stop_.store(true, std::memory_order_relaxed); }

 private:
  template <class Samples>
  void ConvertWith(const Samples& samples, std::int64_t first, std::int64_t end) {
    std::uint8_t* out = pass_.output + pass_.channel;
    if (pass_.sixteenBit) {
      ConvertOutputs<true>(map_, samples, first, end, out, pass_.outputChannels);
    } else {
      ConvertOutputs<false>(map_, samples, first, end, out, pass_.outputChannels);
    }
  }

  // Reads frames f0 .. f0 + count - 1 into `buffer` and hands use() the
  // channel's SampleBuffer value of each of them, by frame number.
  template <class Use>
  void WithSamples(std::int64_t f0, std::int64_t count, std::int16_t* buffer, Use&& use) {
    auto* raw = reinterpret_cast<unsigned char*>(buffer);
    pass_.reader->ReadFrames(f0, count, raw);
    const std::int64_t channels = layout_.channels;
    const std::int64_t c = pass_.channel;
    if (layout_.encoding == SampleEncoding::kUnsigned8 && layout_.mix) {
      use([&](std::int64_t k) { return (raw[2 * (k - f0)] + raw[2 * (k - f0) + 1]) / 2; });
    } else if (layout_.encoding == SampleEncoding::kUnsigned8) {
      use([&](std::int64_t k) -> int { return raw[(k - f0) * channels + c]; });
    } else if (DirectlyFromFrames(layout_) && layout_.mix) {
      use([&](std::int64_t k) {
        return (int{buffer[2 * (k - f0)]} + buffer[2 * (k - f0) + 1]) / 2;
      });
    } else if (DirectlyFromFrames(layout_)) {
      use([&](std::int64_t k) -> int { return buffer[(k - f0) * channels + c]; });
    } else {
      std::int16_t* values =
          buffer + (static_cast<std::size_t>(count) * layout_.FrameBytes() + 1) / 2;
      DecodeFrames(raw, static_cast<std::size_t>(count), layout_, values);
      const auto kept = static_cast<std::int64_t>(layout_.KeptChannels());
      use([&](std::int64_t k) -> int { return values[(k - f0) * kept + c]; });
    }
  }

  // The outputs of frames f0 .. f1 - 1, from frames f0 .. f1 (or, filtered,
  // from the frames the filter reaches around them).
  void Convert(std::int64_t w, std::int16_t* buffer) {
    const std::int64_t f0 = w * windowFrames_;
    const std::int64_t f1 = std::min(layout_.frames, f0 + windowFrames_);
    const std::int64_t first = map_.FirstOutputOf(f0);
    const std::int64_t end = map_.FirstOutputOf(f1);
    if (first >= end) return;  // frames that produce nothing need not be read
    if (pass_.lowPass != nullptr) {
      Filter(first, end, buffer);
      return;
    }
    WithSamples(f0, f1 - f0 + 1, buffer,
                [&](const auto& samples) { ConvertWith(samples, first, end); });
  }

  // The channel's samples of frames lo .. hi - 1 as 16-bit linear values
  // (8-bit ones moved to the same scale), into `into`; a frame before the
  // first or past the last stands for the first or the last.
  void LoadLinear(std::int64_t lo, std::int64_t hi, float* into, std::int16_t* buffer) {
    const bool sixteen = pass_.sixteenBit;
    auto linear = [sixteen](int v) { return static_cast<float>(sixteen ? v : (v - 128) * 256); };
    // The file's frames among them, or the one nearest to them.
    const std::int64_t last = layout_.frames - 1;
    const std::int64_t a = std::clamp<std::int64_t>(lo, 0, last);
    const std::int64_t b = std::clamp<std::int64_t>(hi, a + 1, last + 1);
    float atA = 0.0f;
    float atLast = 0.0f;
    for (std::int64_t piece = a; piece < b; piece += rawFrames_) {
      const std::int64_t count = std::min(rawFrames_, b - piece);
      WithSamples(piece, count, buffer, [&](const auto& samples) {
        const std::int64_t from = std::max(piece, lo);
        const std::int64_t to = std::min(piece + count, hi);
        for (std::int64_t k = from; k < to; ++k) into[k - lo] = linear(samples(k));
        if (piece == a) atA = linear(samples(a));
        if (piece + count == b) atLast = linear(samples(b - 1));
      });
    }
    const std::int64_t head = std::min(a, hi) - lo;
    if (head > 0) std::fill(into, into + head, atA);
    const std::int64_t tail = std::max(b, lo);
    if (tail < hi) std::fill(into + (tail - lo), into + (hi - lo), atLast);
  }

  // The filter's frames lo .. hi - 1: the channel's linear samples, or with
  // the rate halved, the half-band filter's values (value m from the input
  // frames around frame 2m: every frame of the input a value stands for).
  void LoadFilterFrames(std::int64_t lo, std::int64_t hi, float* into, std::int16_t* buffer) {
    const LowPass& lowPass = *pass_.lowPass;
    if (lowPass.halvings() == 0) {
      LoadLinear(lo, hi, into, buffer);
      return;
    }
    constexpr int kPairs = kHalfBandPairs;
    const float* weight = lowPass.halfBand();
    float* input = FilterRoom(buffer, layout_, pass_.rate) +
                   FilterFloats(layout_, pass_.rate, lowPass) - kHalvingRoom;
    float* odd = input + kHalvingInput;
    float* even = odd + kHalvedPiece + 2 * kPairs;
    for (std::int64_t p0 = lo; p0 < hi; p0 += kHalvedPiece) {
      const std::int64_t count = std::min(kHalvedPiece, hi - p0);
      // Input frames 2 p0 - (2 kPairs - 1) .. 2 (p0 + count - 1) + 2 kPairs - 1.
      const std::int64_t first = 2 * p0 - (2 * kPairs - 1);
      LoadLinear(first, 2 * (p0 + count) + 2 * kPairs - 2, input, buffer);
      // odd[i] is frame first + 2i, even[i] frame 2 (p0 + i).
      for (std::int64_t i = 0; i < count + 2 * kPairs - 1; ++i) odd[i] = input[2 * i];
      for (std::int64_t i = 0; i < count; ++i) even[i] = input[2 * i + 2 * kPairs - 1];
      float w[kPairs + 1];
      for (int j = 0; j <= kPairs; ++j) w[j] = weight[j];
      float* out = into + (p0 - lo);
      for (std::int64_t i = 0; i < count; ++i) {
        // Frames 2m - (2j - 1) and 2m + (2j - 1) of value m = p0 + i are
        // odd[i + kPairs - j] and odd[i + kPairs + j - 1].
        float v = w[0] * even[i];
        for (int j = 1; j <= kPairs; ++j) {
          v = v + w[j] * (odd[i + kPairs - j] + odd[i + kPairs + j - 1]);
        }
        out[i] = v;
      }
    }
  }

  // Outputs first .. end - 1 through the low-pass filter.
  void Filter(std::int64_t first, std::int64_t end, std::int16_t* buffer) {
    const LowPass& lowPass = *pass_.lowPass;
    float* frames = FilterRoom(buffer, layout_, pass_.rate);
    const std::int64_t room = FilterFrames(layout_, pass_.rate, lowPass);
    float* rows = frames + room;
    const std::int64_t taps = lowPass.taps();
    const std::int64_t before = lowPass.before();
    const std::int64_t denominator = lowPass.denominator();
    std::uint8_t* out = pass_.output + pass_.channel;
    const std::int64_t stride = pass_.outputChannels;
    auto store = [&](std::int64_t x, float v) { out[x * stride] = StandardByte(v); };
    // Held here: the bytes stored in between might otherwise be the
    // compiler's reason to fetch them anew for each output.
    const DotKernel kernel = kernel_;
    const bool kept = lowPass.rows() == LowPass::Rows::kKept;
    const float* keptValues = kept ? lowPass.KeptValues() : nullptr;
    const std::int64_t* rowStart = kept ? lowPass.KeptRowStarts() : nullptr;
    auto row = [&](std::int64_t part, float* scratch) {
      if (kept) return keptValues + rowStart[part];
      return lowPass.Coefficients(part, lowPass.RowSum(part), 0, taps, scratch);
    };
    if (lowPass.chunked()) {
      // Too many taps for the room: each output's sum in parts.
      const std::int64_t chunk = lowPass.chunkTaps();
      Position at(pass_.rate, denominator, first);
      for (std::int64_t x = first; x < end; ++x, at.Advance()) {
        const std::int64_t start = at.whole() - before;
        const double sum = lowPass.RowSum(at.part());
        float lanes[kLanes] = {};
        for (std::int64_t t0 = 0; t0 < taps; t0 += chunk) {
          const std::int64_t t1 = std::min(taps, t0 + chunk);
          LoadFilterFrames(start + t0, start + t1, frames, buffer);
          kernel.accumulate(lanes, lowPass.Coefficients(at.part(), sum, t0, t1, rows), frames,
                            t1 - t0);
        }
        store(x, SumLanes(lanes));
      }
      return;
    }
    const std::int64_t period = lowPass.period();
    const std::int64_t periodFrames = lowPass.periodFrames();
    for (std::int64_t x = first; x < end;) {
      // As many outputs as the room holds the samples of, usually all: up to
      // the last whose frame w keeps w - before + taps within lo + room.
      const std::int64_t rate = pass_.rate;
      const std::int64_t lo = x * rate / denominator - before;
      const std::int64_t lastFrame = lo + before + room - taps;
      const std::int64_t last = std::min(end - 1, ((lastFrame + 1) * denominator - 1) / rate);
      const std::int64_t count = last - x + 1;
      LoadFilterFrames(lo, last * rate / denominator - before + taps, frames, buffer);
      Position at(pass_.rate, denominator, x);
      std::int64_t done = 0;
      // Outputs a period apart share their coefficients: four such at a time.
      for (; done + 4 * period <= count; done += 4 * period) {
        at = Position(pass_.rate, denominator, x + done);
        for (std::int64_t i = 0; i < period; ++i, at.Advance()) {
          const float* s[4];
          for (int j = 0; j < 4; ++j) s[j] = frames + (at.whole() + j * periodFrames - before - lo);
          float sums[4];
          kernel.fourOneRow(row(at.part(), rows), s, taps, sums);
          for (int j = 0; j < 4; ++j) store(x + done + i + j * period, sums[j]);
        }
      }
      at = Position(pass_.rate, denominator, x + done);
      for (; done + 4 <= count; done += 4) {
        const float* c[4];
        const float* s[4];
        for (int j = 0; j < 4; ++j, at.Advance()) {
          c[j] = row(at.part(), rows + j * taps);
          s[j] = frames + (at.whole() - before - lo);
        }
        float sums[4];
        kernel.four(c, s, taps, sums);
        for (int j = 0; j < 4; ++j) store(x + done + j, sums[j]);
      }
      for (; done < count; ++done, at.Advance()) {
        float lanes[kLanes] = {};
        kernel.accumulate(lanes, row(at.part(), rows), frames + (at.whole() - before - lo), taps);
        store(x + done, SumLanes(lanes));
      }
      x += count;
    }
  }

  const ChannelPass& pass_;
  const SampleLayout& layout_;
  const FrameMap map_;
  const std::int64_t rawFrames_;  // frames the window's buffer holds
  const std::int64_t windowFrames_;
  const std::int64_t windows_;
  std::unique_ptr<std::atomic<bool>[]> converted_;
  const DotKernel& kernel_;
  std::atomic<std::int64_t> next_{0};      // the first window no thread has taken
  std::atomic<std::int64_t> finished_{0};  // windows converted
  std::atomic<bool> stop_{false};
  std::unique_ptr<ReadyCount> finishedCount_;  // set while other threads convert
};

}  // namespace

std::size_t WindowValues(const SampleLayout& layout, std::int32_t rate, const LowPass* lowPass) {
  const std::size_t raw = RawWindowValues(layout, rate);
  if (lowPass == nullptr) return raw;
  const auto floats = static_cast<std::size_t>(FilterFloats(layout, rate, *lowPass));
  return raw + (kFloatAlignment + floats * sizeof(float)) / sizeof(std::int16_t);
}

bool ConvertChannelPass(const ChannelPass& pass, Threads& threads, std::int16_t* window,
                        const std::function<bool(std::int64_t)>& afterFrame) {
  const SampleLayout& layout = pass.reader->layout();
  const std::int64_t frames = layout.frames;
  if (frames < 1) return true;
  Pass work(pass);

  // Other threads take windows from the start on, each with its own buffer;
  // whatever cannot be had (memory, a thread) leaves more to this one. A
  // thread is worth starting for a few full windows of work, not for less.
  const std::int64_t fullWindows = std::max(
      pass.outputFrames / kWindowOutputs, frames * static_cast<std::int64_t>(layout.FrameBytes()) /
                                              static_cast<std::int64_t>(kWindowBytes));
  const int others = static_cast<int>(
      std::min<std::int64_t>({threads.Concurrency(), kMaxThreads, work.windows(), fullWindows}) -
      1);
  std::vector<HeapArray<std::int16_t>> buffers(static_cast<std::size_t>(std::max(others, 0)));
  std::vector<std::unique_ptr<WorkerThread>> helpers;
  std::unique_ptr<ReadyCount> count = others > 0 ? threads.NewReadyCount() : nullptr;
  if (count) {
    work.UseCount(std::move(count));
    for (HeapArray<std::int16_t>& buffer : buffers) {
      if (!buffer.Allocate(WindowValues(layout, pass.rate, pass.lowPass))) break;
      std::unique_ptr<WorkerThread> helper =
          threads.Start([&work, &buffer] { work.TakeWindows(buffer.data()); });
      if (!helper) break;
      helpers.push_back(std::move(helper));
    }
  }

  std::int64_t converted = 0;  // windows 0 .. converted - 1 are done
  auto reach = [&](std::int64_t k) {
    const std::int64_t needed = work.WindowOf(k) + 1;
    while (converted < needed) {
      const std::int64_t seen = work.Finished();
      if (work.Converted(converted)) {
        ++converted;
      } else if (!work.TakeOne(window)) {
        work.WaitForMore(seen);  // the window is another thread's, still under way
      }
    }
  };
  const bool done = TellMilestones(frames, reach, afterFrame);
  work.Stop();
  helpers.clear();  // waits until every other thread has returned
  return done;
}

}  // namespace tobrino
