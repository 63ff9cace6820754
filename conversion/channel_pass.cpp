#include "conversion/channel_pass.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>
#include <vector>

#include "conversion/heap_array.h"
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

class Pass {
 public:
  explicit Pass(const ChannelPass& pass)
      : pass_(pass),
        layout_(pass.reader->layout()),
        map_(layout_.frames, pass.rate, pass.outputFrames),
        windowFrames_(WindowFrames(layout_, pass.rate)),
        windows_((layout_.frames + windowFrames_ - 1) / windowFrames_),
        converted_(new std::atomic<bool>[static_cast<std::size_t>(windows_)]) {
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

  // The outputs of frames f0 .. f1 - 1, from frames f0 .. f1.
  void Convert(std::int64_t w, std::int16_t* buffer) {
    const std::int64_t f0 = w * windowFrames_;
    const std::int64_t f1 = std::min(layout_.frames, f0 + windowFrames_);
    const std::int64_t first = map_.FirstOutputOf(f0);
    const std::int64_t end = map_.FirstOutputOf(f1);
    if (first >= end) return;  // frames that produce nothing need not be read
    auto* raw = reinterpret_cast<unsigned char*>(buffer);
    pass_.reader->ReadFrames(f0, f1 - f0 + 1, raw);
    const std::int64_t channels = layout_.channels;
    const std::int64_t c = pass_.channel;
    if (layout_.encoding == SampleEncoding::kUnsigned8 && layout_.mix) {
      ConvertWith([&](std::int64_t k) { return (raw[2 * (k - f0)] + raw[2 * (k - f0) + 1]) / 2; },
                  first, end);
    } else if (layout_.encoding == SampleEncoding::kUnsigned8) {
      ConvertWith([&](std::int64_t k) -> int { return raw[(k - f0) * channels + c]; }, first, end);
    } else if (DirectlyFromFrames(layout_) && layout_.mix) {
      ConvertWith(
          [&](std::int64_t k) {
            return (int{buffer[2 * (k - f0)]} + buffer[2 * (k - f0) + 1]) / 2;
          },
          first, end);
    } else if (DirectlyFromFrames(layout_)) {
      ConvertWith([&](std::int64_t k) -> int { return buffer[(k - f0) * channels + c]; }, first,
                  end);
    } else {
      std::int16_t* values =
          buffer + (static_cast<std::size_t>(f1 - f0 + 1) * layout_.FrameBytes() + 1) / 2;
      DecodeFrames(raw, static_cast<std::size_t>(f1 - f0 + 1), layout_, values);
      const auto kept = static_cast<std::int64_t>(layout_.KeptChannels());
      ConvertWith([&](std::int64_t k) -> int { return values[(k - f0) * kept + c]; }, first, end);
    }
  }

  const ChannelPass& pass_;
  const SampleLayout& layout_;
  const FrameMap map_;
  const std::int64_t windowFrames_;
  const std::int64_t windows_;
  std::unique_ptr<std::atomic<bool>[]> converted_;
  std::atomic<std::int64_t> next_{0};      // the first window no thread has taken
  std::atomic<std::int64_t> finished_{0};  // windows converted
  std::atomic<bool> stop_{false};
  std::unique_ptr<ReadyCount> finishedCount_;  // set while other threads convert
};

}  // namespace

std::size_t WindowValues(const SampleLayout& layout, std::int32_t rate) {
  const std::size_t frames = static_cast<std::size_t>(WindowFrames(layout, rate)) + 1;
  const std::size_t raw = (frames * layout.FrameBytes() + 1) / 2;
  return DirectlyFromFrames(layout) ? raw : raw + frames * layout.KeptChannels();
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
      if (!buffer.Allocate(WindowValues(layout, pass.rate))) break;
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
