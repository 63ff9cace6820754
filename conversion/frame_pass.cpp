#include "conversion/frame_pass.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "conversion/dot_product.h"
#include "conversion/heap_array.h"
#include "conversion/interpolation.h"
#include "conversion/mu_law.h"
#include "conversion/resampler.h"

namespace tobrino {

namespace {

// A window reads about this many bytes of frames: large reads, and few
// enough bytes that every thread's window together stays small.
constexpr double kWindowBytes = 1 << 20;
// ... and makes outputs for no more than about this many output frames, so
// that the run hears of progress, and of an abort request, a moment after it
// is made, however few input frames each second holds;
constexpr std::int64_t kWindowOutputs = std::int64_t{1} << 16;
// ... and no more than this many bytes of them, all channels together.
constexpr std::int64_t kWindowOutputBytes = std::int64_t{1} << 20;
// The filter's windows are smaller: each output sums hundreds of samples, so
// that its outputs over this many of the filter's frames already keep a
// thread busy for a while, and their samples fit the processor's caches.
constexpr std::int64_t kFilterWindowFrames = std::int64_t{1} << 16;
// More threads than this read no faster, and each takes a window.
constexpr int kMaxThreads = 8;
// The windows of all threads together take at most about this much memory.
constexpr std::size_t kAllWindows = std::size_t{24} << 20;

// The half-band filter's values are made this many at a time, from the
// input's frames around them laid out first in a row, then split into the
// even and the odd ones.
constexpr std::int64_t kHalvedPiece = 4096;
constexpr std::int64_t kHalvingInput = 2 * kHalvedPiece + 4 * kHalfBandPairs;
constexpr std::int64_t kHalvingRoom = kHalvingInput + 2 * (kHalvedPiece + 2 * kHalfBandPairs);
// The input frames on either side of a half-band value that it reaches.
constexpr std::int64_t kHalfBandReach = 2 * kHalfBandPairs - 1;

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

struct FrameRange {
  std::int64_t first = 0, end = 0;  // frames first .. end - 1
};

// What a thread reads and converts a window with: its input frames, packed,
// from frame `held.first` on, and the filter's room.
struct Reading {
  HeapArray<unsigned char> raw;
  HeapArray<float> floats;  // the filter's frames, coefficients and halving room
  HeapArray<float> lanes;   // each channel's lanes of a sum in parts, then its edges
  FrameRange held;          // the frames in `raw`
};

// A window's outputs, from its conversion until they have gone to the sink.
struct Slot {
  HeapArray<std::uint8_t> out;           // every kept channel side by side
  Reading* reading = nullptr;            // while it is converted
  std::int64_t first = 0, end = 0;       // its outputs
  std::int64_t framesSeen = 0;           // a stream: its frames read up to this window's
  std::atomic<std::int64_t> window{-1};  // the window whose outputs `out` holds
};

// The window plan: window w makes outputs w * perWindow .. (w + 1) *
// perWindow - 1 (the last fewer), and reads the input frames those need.
class Conversion {
 public:
  Conversion(const FramePass& pass, int slots)
      : pass_(pass),
        layout_(pass.layout),
        kept_(static_cast<std::int32_t>(layout_.KeptChannels())),
        frameBytes_(layout_.FrameBytes()),
        lowPass_(pass.lowPass),
        initialMap_(layout_.frames, pass.rate, OutputFrameCount(layout_.frames, pass.rate)),
        perWindow_(OutputsPerWindow(pass)),
        slots_(static_cast<std::size_t>(slots)),
        interpolation_(pass.kernel != nullptr ? *pass.kernel : ChosenInterpolationKernel()),
        dot_(ChosenDotKernel()) {
    map_.store(&initialMap_, std::memory_order_relaxed);
    windows_.store(WindowsOf(initialMap_), std::memory_order_relaxed);
  }

  // Memory for every slot and for `readings` threads' readings; false when
  // it cannot be had.
  bool Prepare(int readings) {
    for (Slot& slot : slots_) {
      if (!slot.out.Allocate(static_cast<std::size_t>(perWindow_ * kept_))) return false;
    }
    readings_.resize(static_cast<std::size_t>(readings));
    const std::size_t raw = MaxFrames(pass_) * frameBytes_ + kPairSlack;
    for (Reading& reading : readings_) {
      if (!reading.raw.Allocate(raw) || (lowPass_ && !reading.floats.Allocate(FilterFloats())) ||
          (lowPass_ && !reading.lanes.Allocate(static_cast<std::size_t>(kept_) * (kLanes + 2)))) {
        return false;
      }
    }
    if (pass_.stream != nullptr) {
      carryFrames_ =
          std::min<std::int64_t>(static_cast<std::int64_t>(MaxFrames(pass_)), MaxOverlap() + 4);
      if (!carry_.Allocate(static_cast<std::size_t>(carryFrames_) * frameBytes_)) return false;
    }
    return pass_.stream == nullptr || pass_.stream->ok();
  }
  Reading& ReadingOf(int thread) { return readings_[static_cast<std::size_t>(thread)]; }

  static std::int64_t OutputsPerWindow(const FramePass& pass) {
    const double framesPerOutput = pass.rate / kOutputRate;
    const double frameBytes = static_cast<double>(pass.layout.FrameBytes());
    const auto kept = static_cast<std::int64_t>(pass.layout.KeptChannels());
    double byInput = kWindowBytes / (frameBytes * framesPerOutput);
    if (pass.lowPass != nullptr) {
      const double filterFrames =
          static_cast<double>(pass.rate) / static_cast<double>(pass.lowPass->denominator());
      byInput = std::min(byInput, static_cast<double>(kFilterWindowFrames) / filterFrames);
    }
    const std::int64_t byOutput = kWindowOutputBytes / std::max<std::int64_t>(kept, 1);
    std::int64_t outputs = std::min(kWindowOutputs, byOutput);
    if (byInput < static_cast<double>(outputs)) outputs = static_cast<std::int64_t>(byInput);
    return std::max<std::int64_t>(outputs, 1);
  }

  // The most input frames a window reads.
  static std::size_t MaxFrames(const FramePass& pass) {
    const std::int64_t outputs = OutputsPerWindow(pass);
    const std::int64_t rate = pass.rate;
    std::int64_t frames = 0;
    if (pass.lowPass == nullptr) {
      // FrameOf grows by at most rate / 8000 + 1 an output; two frames of the last.
      frames = (outputs - 1) * rate / 8000 + 4;
    } else {
      const LowPass& lp = *pass.lowPass;
      const std::int64_t filterFrames = (outputs - 1) * rate / lp.denominator() + 2 + lp.taps();
      frames = lp.halvings() ? 2 * filterFrames + 2 * kHalfBandReach + 2 : filterFrames;
    }
    return static_cast<std::size_t>(
        std::max<std::int64_t>(1, std::min(frames, pass.layout.frames + 1)));
  }

  std::int64_t perWindow() const { return perWindow_; }
  std::int64_t windows() const { return windows_.load(std::memory_order_acquire); }
  int slots() const { return static_cast<int>(slots_.size()); }
  Slot& SlotOf(std::int64_t w) { return slots_[static_cast<std::size_t>(w) % slots_.size()]; }

  // The map of the frames as known at the end: for a stream once it has
  // ended.
  const FrameMap& map() const { return *map_.load(std::memory_order_acquire); }
  bool lengthKnown() const {
    return pass_.stream == nullptr || ended_.load(std::memory_order_acquire);
  }

  // Reads window w with `reading` and converts it into its slot.
  void Fill(std::int64_t w, Slot& slot, Reading& reading) {
    slot.first = slot.end = 0;
    slot.reading = &reading;
    const FrameMap* map = map_.load(std::memory_order_acquire);
    if (pass_.stream != nullptr) {
      readTurn_->WaitFor(w);
      if (!stop_.load(std::memory_order_relaxed)) ReadFromStream(w, slot, reading);
      map = map_.load(std::memory_order_acquire);
      readTurn_->Raise(w + 1);
      if (stop_.load(std::memory_order_relaxed)) return;
    } else {
      SetOutputs(w, *map, slot);
      if (slot.first < slot.end) {
        reading.held = Needed(*map, slot.first, slot.end);
        pass_.reader->ReadFrames(reading.held.first, reading.held.end - reading.held.first,
                                 reading.raw.data());
      }
    }
    if (slot.first < slot.end) Convert(*map, slot);
  }

  // A stream whose every window has gone: the frames after the last that
  // any output needs are passed over to its end, which tells how many there
  // were. Only the calling thread reads then.
  void DrainStream() {
    FrameStream& stream = *pass_.stream;
    Reading& scratch = readings_.front();
    while (!stream.ended()) {
      if (stream.Skip(INT64_MAX / 2, scratch.raw.data(), scratch.raw.size()) == 0) break;
    }
    if (!ended_.load(std::memory_order_relaxed)) EndStream(stream);
  }

  // Tells the other threads to stop and wakes those that wait.
  void Stop() {
    stop_.store(true, std::memory_order_relaxed);
    if (freedCount_) freedCount_->Raise(INT64_MAX);
    if (readTurn_) readTurn_->Raise(INT64_MAX);
    if (finishedCount_) finishedCount_->Raise(INT64_MAX);
  }
  bool stopped() const { return stop_.load(std::memory_order_relaxed); }

  // Takes windows that no thread has taken yet and converts them, until none
  // is left or the pass stops.
  void TakeWindows(Reading& reading) {
    while (!stopped()) {
      const std::int64_t w = next_.fetch_add(1, std::memory_order_relaxed);
      if (w >= windows()) return;
      freedCount_->WaitFor(w - slots() + 1);  // the slot's window before has gone to the sink
      if (stopped()) return;
      Finish(w, reading);
    }
  }

  // Converts the next window on this thread, where its slot is free; false
  // when there is none to take now.
  bool TakeOneWithoutWaiting(std::int64_t delivered, Reading& reading) {
    std::int64_t w = next_.load(std::memory_order_relaxed);
    for (;;) {
      if (w >= windows() || w >= delivered + slots()) return false;
      if (next_.compare_exchange_weak(w, w + 1, std::memory_order_relaxed)) break;
    }
    Finish(w, reading);
    return true;
  }

  void UseCounts(std::unique_ptr<ReadyCount> finished, std::unique_ptr<ReadyCount> freed,
                 std::unique_ptr<ReadyCount> readTurn) {
    finishedCount_ = std::move(finished);
    freedCount_ = std::move(freed);
    readTurn_ = std::move(readTurn);
  }
  bool counted() const { return finishedCount_ != nullptr; }
  std::int64_t finished() const { return finished_.load(std::memory_order_acquire); }
  void WaitForMore(std::int64_t seen) { finishedCount_->WaitFor(seen + 1); }
  void Freed(std::int64_t delivered) {
    if (freedCount_) freedCount_->Raise(delivered);
  }

 private:
  std::int64_t WindowsOf(const FrameMap& map) const {
    return (map.lastOutput() + 1 + perWindow_ - 1) / perWindow_;
  }

  void Finish(std::int64_t w, Reading& reading) {
    Slot& slot = SlotOf(w);
    Fill(w, slot, reading);
    slot.window.store(w, std::memory_order_release);
    const std::int64_t done = finished_.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (finishedCount_) finishedCount_->Raise(done);
  }

  void SetOutputs(std::int64_t w, const FrameMap& map, Slot& slot) const {
    slot.first = w * perWindow_;
    slot.end = std::max(slot.first, std::min(slot.first + perWindow_, map.lastOutput() + 1));
  }

  // The input frames that outputs first .. end - 1 take: for the
  // interpolation each output's frame and the one after it (frame `frames`
  // the copied last frame); for the filter the frames its taps reach (with
  // the rate halved, the frames the half-band values reach), those beyond
  // the input standing for its first or last frame, and at least one.
  FrameRange Needed(const FrameMap& map, std::int64_t first, std::int64_t end) const {
    const std::int64_t rate = map.rate();
    if (lowPass_ == nullptr) {
      return {map.FrameOf(first, first * rate), map.FrameOf(end - 1, (end - 1) * rate) + 2};
    }
    const LowPass& lp = *lowPass_;
    std::int64_t lo = first * rate / lp.denominator() - lp.before();
    std::int64_t hi = (end - 1) * rate / lp.denominator() - lp.before() + lp.taps();
    if (lp.halvings()) {
      lo = 2 * lo - kHalfBandReach;
      hi = 2 * hi + kHalfBandReach - 1;
    }
    const std::int64_t n = map.lastFrame() + 1;
    const std::int64_t a = std::clamp<std::int64_t>(lo, 0, n - 1);
    return {a, std::clamp<std::int64_t>(hi, a + 1, n)};
  }

  // How far a window's frames may reach back into those of the window
  // before: for the interpolation the frame of its first output and the one
  // after it; for the filter the taps two outputs share.
  std::int64_t MaxOverlap() const {
    if (lowPass_ == nullptr) return 2;
    const std::int64_t taps = lowPass_->taps() + 1;
    return lowPass_->halvings() ? 2 * taps + 2 * kHalfBandReach + 2 : taps;
  }

  // A stream's window: the frames it shares with the window before come
  // from the last frames that window held, kept aside; those after them from
  // the stream, passing over the frames no window needs. When the stream
  // ends here, the frames are known, and so is what every window makes.
  void ReadFromStream(std::int64_t w, Slot& slot, Reading& reading) {
    FrameStream& stream = *pass_.stream;
    const FrameMap* map = map_.load(std::memory_order_relaxed);
    SetOutputs(w, *map, slot);
    if (slot.first >= slot.end) return;  // past the end: the stream is not this window's
    const FrameRange want = Needed(*map, slot.first, slot.end);
    unsigned char* raw = reading.raw.data();
    auto at = [&](std::int64_t f) {
      return raw + static_cast<std::size_t>(f - want.first) * frameBytes_;
    };
    std::int64_t held = want.first;  // frames want.first .. held - 1 are in `raw`
    if (carried_.end > want.first) {
      const std::int64_t from = std::max(carried_.first, want.first);
      held = std::min(carried_.end, want.end);
      std::memcpy(at(from),
                  carry_.data() + static_cast<std::size_t>(from - carried_.first) * frameBytes_,
                  static_cast<std::size_t>(held - from) * frameBytes_);
    }
    if (held < want.end && !stream.ended()) {
      // Frames before want.first are needed by no window: passed over
      // through the room of those still to come.
      if (stream.position() < held) {
        stream.Skip(held - stream.position(), at(held),
                    reading.raw.size() - static_cast<std::size_t>(held - want.first) * frameBytes_);
      }
      if (stream.position() == held) held += stream.Read(at(held), want.end - held);
    }
    if (stream.ended() && !ended_.load(std::memory_order_relaxed)) EndStream(stream);
    slot.framesSeen = stream.position();
    FrameRange got = {want.first, held};
    if (ended_.load(std::memory_order_relaxed)) {
      map = map_.load(std::memory_order_relaxed);
      SetOutputs(w, *map, slot);
      if (slot.first >= slot.end) return;
      const std::int64_t n = map->lastFrame() + 1;
      if (want.first >= n) {
        // Not one of the window's frames arrived: every output it makes
        // stands on the last frame, which the stream keeps.
        got = {n - 1, n};
        std::memcpy(raw, stream.LastFrame(), frameBytes_);
      }
      if (lowPass_ == nullptr && Needed(*map, slot.first, slot.end).end > n) {
        // Frame `frames` repeats the last one.
        std::memcpy(raw + static_cast<std::size_t>(n - got.first) * frameBytes_,
                    raw + static_cast<std::size_t>(n - 1 - got.first) * frameBytes_, frameBytes_);
        got.end = n + 1;
      }
    }
    reading.held = got;
    // The window after this one reaches back into its last frames at most.
    const std::int64_t keep = std::min(carryFrames_, got.end - got.first);
    carried_ = {got.end - keep, got.end};
    std::memcpy(carry_.data(),
                raw + static_cast<std::size_t>(carried_.first - got.first) * frameBytes_,
                static_cast<std::size_t>(keep) * frameBytes_);
  }

  void EndStream(const FrameStream& stream) {
    const std::int64_t n = stream.position();
    finalMap_ = std::make_unique<FrameMap>(n, pass_.rate, OutputFrameCount(n, pass_.rate));
    if (n < 1) {
      windows_.store(0, std::memory_order_release);
    } else {
      windows_.store(WindowsOf(*finalMap_), std::memory_order_release);
    }
    map_.store(finalMap_.get(), std::memory_order_release);
    ended_.store(true, std::memory_order_release);
  }

  void Convert(const FrameMap& map, Slot& slot) {
    if (lowPass_ == nullptr) {
      const Reading& in = *slot.reading;
      WithSamples(layout_, in.raw.data(), [&](const auto& samples) {
        InterpolateOutputs(interpolation_, map, samples, kept_, in.held.first, slot.first, slot.end,
                           layout_.SixteenBit(), slot.out.data());
      });
      return;
    }
    Filter(map, slot);
  }

  // ---------------------------------------------------------------------
  // The standard output.

  std::int64_t FilterRoom() const {
    const LowPass& lp = *lowPass_;
    if (lp.chunked()) return lp.chunkTaps();
    return (perWindow_ - 1) * pass_.rate / lp.denominator() + 2 + lp.taps();
  }
  std::int64_t RowRoom() const {
    const LowPass& lp = *lowPass_;
    return lp.chunked() ? lp.chunkTaps() : 4 * lp.taps();
  }
  std::size_t FilterFloats() const {
    return static_cast<std::size_t>(FilterRoom() + RowRoom() + kHalvingRoom + 16);
  }

  // The channel's samples of frames lo .. hi - 1 as 16-bit linear values,
  // into `into`; a frame before the first or past the last stands for the
  // first or the last.
  void LoadLinear(const Reading& in, std::int64_t n, std::int32_t c, std::int64_t lo,
                  std::int64_t hi, float* into) const {
    const std::int64_t last = n - 1;
    const std::int64_t a = std::clamp<std::int64_t>(lo, 0, last);
    const std::int64_t b = std::clamp<std::int64_t>(hi, a + 1, last + 1);
    const std::int64_t base = in.held.first;
    float atA = 0.0f;
    float atLast = 0.0f;
    WithSamples(layout_, in.raw.data(), [&](const auto& samples) {
      const std::int64_t from = std::max(a, lo);
      const std::int64_t to = std::min(b, hi);
      for (std::int64_t k = from; k < to; ++k) {
        into[k - lo] = static_cast<float>(samples(k - base, c));
      }
      atA = static_cast<float>(samples(a - base, c));
      atLast = static_cast<float>(samples(b - 1 - base, c));
    });
    const std::int64_t head = std::min(a, hi) - lo;
    if (head > 0) std::fill(into, into + head, atA);
    const std::int64_t tail = std::max(b, lo);
    if (tail < hi) std::fill(into + (tail - lo), into + (hi - lo), atLast);
  }

  // The filter's frames lo .. hi - 1: the channel's linear samples, or with
  // the rate halved, the half-band filter's values (value m from the input
  // frames around frame 2m: every frame of the input a value stands for).
  void LoadFilterFrames(const Reading& in, std::int64_t n, std::int32_t c, std::int64_t lo,
                        std::int64_t hi, float* into, float* halvingRoom) const {
    const LowPass& lowPass = *lowPass_;
    if (lowPass.halvings() == 0) {
      LoadLinear(in, n, c, lo, hi, into);
      return;
    }
    constexpr int kPairs = kHalfBandPairs;
    const float* weight = lowPass.halfBand();
    float* input = halvingRoom;
    float* odd = input + kHalvingInput;
    float* even = odd + kHalvedPiece + 2 * kPairs;
    for (std::int64_t p0 = lo; p0 < hi; p0 += kHalvedPiece) {
      const std::int64_t count = std::min(kHalvedPiece, hi - p0);
      // Input frames 2 p0 - (2 kPairs - 1) .. 2 (p0 + count - 1) + 2 kPairs - 1.
      const std::int64_t first = 2 * p0 - (2 * kPairs - 1);
      LoadLinear(in, n, c, first, 2 * (p0 + count) + 2 * kPairs - 2, input);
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

  // The filter's frames before this one all stand for the first frame of
  // the input, and those from mTail on for the last (the edge rule).
  std::int64_t HeadEdge() const { return lowPass_->halvings() ? -(kHalfBandPairs - 1) : 0; }
  std::int64_t TailEdge(std::int64_t n) const {
    return lowPass_->halvings() ? (n + kHalfBandReach) / 2 : n;
  }

  // How output x's taps split under the edge rule: taps 0 .. head - 1 and
  // tail .. taps - 1 summed as one product each (head 0, tail taps when
  // there is no such run).
  struct EdgeSplit {
    std::int64_t head = 0, tail = 0;
  };
  EdgeSplit SplitOf(std::int64_t start, std::int64_t n) const {
    const LowPass& lp = *lowPass_;
    const std::int64_t taps = lp.taps();
    EdgeSplit split{0, taps};
    const std::int64_t headRun = std::clamp<std::int64_t>(HeadEdge() - start, 0, taps);
    const std::int64_t tailRun = std::clamp<std::int64_t>(start + taps - TailEdge(n), 0, taps);
    if (headRun >= lp.edgeTaps()) split.head = headRun / kLanes * kLanes;
    if (tailRun >= lp.edgeTaps()) split.tail = (taps - tailRun + kLanes - 1) / kLanes * kLanes;
    return split;
  }

  // Outputs of the window through the low-pass filter, every kept channel.
  void Filter(const FrameMap& map, Slot& slot) {
    const LowPass& lp = *lowPass_;
    const std::int64_t n = map.lastFrame() + 1;
    const std::int64_t rate = pass_.rate;
    const std::int64_t denominator = lp.denominator();
    const std::int64_t before = lp.before();
    const std::int64_t taps = lp.taps();
    // The outputs whose taps the edge rule splits come first and last.
    auto edged = [&](std::int64_t x) {
      const EdgeSplit split = SplitOf(x * rate / denominator - before, n);
      return split.head > 0 || split.tail < taps;
    };
    std::int64_t plainFirst = slot.first;
    while (plainFirst < slot.end && edged(plainFirst)) ++plainFirst;
    std::int64_t plainEnd = std::max(plainFirst, slot.end);
    while (plainEnd > plainFirst && edged(plainEnd - 1)) --plainEnd;
    if (lp.chunked()) {
      FilterEachOutput(slot, n, slot.first, slot.end);
      return;
    }
    FilterEachOutput(slot, n, slot.first, plainFirst);
    if (plainFirst < plainEnd) {
      for (std::int32_t c = 0; c < kept_; ++c) FilterChannel(slot, n, c, plainFirst, plainEnd);
    }
    FilterEachOutput(slot, n, plainEnd, slot.end);
  }

  // Outputs first .. end - 1 of channel c, whole sums over rows at hand.
  void FilterChannel(Slot& slot, std::int64_t n, std::int32_t c, std::int64_t first,
                     std::int64_t end) {
    const LowPass& lowPass = *lowPass_;
    const std::int64_t rate = pass_.rate;
    Reading& in = *slot.reading;
    float* frames = in.floats.data();
    const std::int64_t room = FilterRoom();
    float* rows = frames + room;
    float* halvingRoom = rows + RowRoom();
    const std::int64_t taps = lowPass.taps();
    const std::int64_t before = lowPass.before();
    const std::int64_t denominator = lowPass.denominator();
    std::uint8_t* out = slot.out.data() + (first - slot.first) * kept_ + c;
    const std::int64_t stride = kept_;
    auto store = [&](std::int64_t x, float v) { out[(x - first) * stride] = StandardByte(v); };
    // Held here: the bytes stored in between might otherwise be the
    // compiler's reason to fetch them anew for each output.
    const DotKernel kernel = dot_;
    const bool kept = lowPass.rows() == LowPass::Rows::kKept;
    const float* keptValues = kept ? lowPass.KeptValues() : nullptr;
    const std::int64_t* rowStart = kept ? lowPass.KeptRowStarts() : nullptr;
    auto row = [&](std::int64_t part, float* scratch) {
      if (kept) return keptValues + rowStart[part];
      return lowPass.Coefficients(part, lowPass.RowSum(part), 0, taps, scratch);
    };
    const std::int64_t period = lowPass.period();
    const std::int64_t periodFrames = lowPass.periodFrames();
    const std::int64_t count = end - first;
    const std::int64_t lo = first * rate / denominator - before;
    LoadFilterFrames(in, n, c, lo, (end - 1) * rate / denominator - before + taps, frames,
                     halvingRoom);
    Position at(rate, denominator, first);
    std::int64_t done = 0;
    // Outputs a period apart share their coefficients: four such at a time.
    for (; done + 4 * period <= count; done += 4 * period) {
      at = Position(rate, denominator, first + done);
      for (std::int64_t i = 0; i < period; ++i, at.Advance()) {
        const float* s[4];
        for (int j = 0; j < 4; ++j) s[j] = frames + (at.whole() + j * periodFrames - before - lo);
        float sums[4];
        kernel.fourOneRow(row(at.part(), rows), s, taps, sums);
        for (int j = 0; j < 4; ++j) store(first + done + i + j * period, sums[j]);
      }
    }
    at = Position(rate, denominator, first + done);
    for (; done + 4 <= count; done += 4) {
      const float* co[4];
      const float* s[4];
      for (int j = 0; j < 4; ++j, at.Advance()) {
        co[j] = row(at.part(), rows + j * taps);
        s[j] = frames + (at.whole() - before - lo);
      }
      float sums[4];
      kernel.four(co, s, taps, sums);
      for (int j = 0; j < 4; ++j) store(first + done + j, sums[j]);
    }
    for (; done < count; ++done, at.Advance()) {
      float lanes[kLanes] = {};
      kernel.accumulate(lanes, row(at.part(), rows), frames + (at.whole() - before - lo), taps);
      store(first + done, SumLanes(lanes));
    }
  }

  // Outputs first .. end - 1, one at a time for every channel: each output's
  // coefficients in parts of at most chunkTaps() taps, worked out once for
  // all channels; the edge rule where it applies.
  void FilterEachOutput(Slot& slot, std::int64_t n, std::int64_t first, std::int64_t end) {
    if (first >= end) return;
    const LowPass& lp = *lowPass_;
    const std::int64_t rate = pass_.rate;
    const std::int64_t taps = lp.taps();
    const std::int64_t before = lp.before();
    const std::int64_t chunk = std::min(taps, lp.chunkTaps());
    Reading& in = *slot.reading;
    float* frames = in.floats.data();
    float* rows = frames + FilterRoom();
    float* halvingRoom = rows + RowRoom();
    float* lanes = in.lanes.data();
    // The values the edges stand for, each channel's, in the filter's frames:
    // each side's loaded where an output first needs it (the window then
    // holds that end of the input).
    float* heads = lanes + static_cast<std::size_t>(kept_) * kLanes;
    float* tails = heads + kept_;
    bool headsLoaded = false, tailsLoaded = false;
    const DotKernel kernel = dot_;
    Position at(rate, lp.denominator(), first);
    for (std::int64_t x = first; x < end; ++x, at.Advance()) {
      const std::int64_t start = at.whole() - before;
      const EdgeSplit split = SplitOf(start, n);
      if (split.head > 0 && !headsLoaded) {
        for (std::int32_t c = 0; c < kept_; ++c) {
          LoadFilterFrames(in, n, c, HeadEdge() - 1, HeadEdge(), heads + c, halvingRoom);
        }
        headsLoaded = true;
      }
      if (split.tail < taps && !tailsLoaded) {
        for (std::int32_t c = 0; c < kept_; ++c) {
          LoadFilterFrames(in, n, c, TailEdge(n), TailEdge(n) + 1, tails + c, halvingRoom);
        }
        tailsLoaded = true;
      }
      std::fill(lanes, lanes + static_cast<std::size_t>(kept_) * kLanes, 0.0f);
      const double sum = lp.RowSum(at.part());
      double headWeight = 0.0, tailWeight = 0.0;
      for (std::int64_t t0 = 0; t0 < taps; t0 += chunk) {
        const std::int64_t t1 = std::min(taps, t0 + chunk);
        const float* co = lp.Coefficients(at.part(), sum, t0, t1, rows);
        // The taps of the part before split.head, within, and from split.tail.
        const std::int64_t in0 = std::clamp(split.head, t0, t1);
        const std::int64_t in1 = std::clamp(split.tail, in0, t1);
        for (std::int64_t t = t0; t < in0; ++t) headWeight = headWeight + co[t - t0];
        for (std::int64_t t = in1; t < t1; ++t) tailWeight = tailWeight + co[t - t0];
        if (in0 >= in1) continue;
        for (std::int32_t c = 0; c < kept_; ++c) {
          LoadFilterFrames(in, n, c, start + in0, start + in1, frames, halvingRoom);
          kernel.accumulate(lanes + static_cast<std::size_t>(c) * kLanes, co + (in0 - t0), frames,
                            in1 - in0);
        }
      }
      std::uint8_t* out = slot.out.data() + (x - slot.first) * kept_;
      for (std::int32_t c = 0; c < kept_; ++c) {
        float v = SumLanes(lanes + static_cast<std::size_t>(c) * kLanes);
        if (split.head > 0) {
          v = v + static_cast<float>(headWeight) * heads[c];
        }
        if (split.tail < taps) {
          v = v + static_cast<float>(tailWeight) * tails[c];
        }
        out[c] = StandardByte(v);
      }
    }
  }

  const FramePass& pass_;
  const SampleLayout& layout_;
  const std::int32_t kept_;
  const std::size_t frameBytes_;
  const LowPass* lowPass_;
  const FrameMap initialMap_;
  std::unique_ptr<FrameMap> finalMap_;  // a stream's, once it has ended
  std::atomic<const FrameMap*> map_{nullptr};
  std::atomic<bool> ended_{false};
  const std::int64_t perWindow_;
  std::vector<Slot> slots_;
  const InterpolationKernel& interpolation_;
  const DotKernel& dot_;
  std::atomic<std::int64_t> windows_{0};
  std::atomic<std::int64_t> next_{0};      // the first window no thread has taken
  std::atomic<std::int64_t> finished_{0};  // windows converted
  std::atomic<bool> stop_{false};
  std::unique_ptr<ReadyCount> finishedCount_;  // set while other threads convert
  std::unique_ptr<ReadyCount> freedCount_;     // windows gone to the sink
  std::unique_ptr<ReadyCount> readTurn_;       // a stream: the window to read next
  // A stream's reading, in window order: the window read last and its frames.
  std::vector<Reading> readings_;  // each thread's
  // A stream's reading, in window order: the last frames of the window read
  // last, for the window after it.
  HeapArray<unsigned char> carry_;
  std::int64_t carryFrames_ = 0;
  FrameRange carried_;
};

}  // namespace

bool PassFits(const FramePass& pass) {
  return Conversion::MaxFrames(pass) <= kMaxWindowInput / pass.layout.FrameBytes();
}

PassOutcome ConvertFrames(const FramePass& pass, Threads& threads, const OutputSink& sink,
                          const std::function<bool(std::int64_t)>& afterFrame) {
  PassOutcome outcome;
  if (pass.layout.frames < 1 || !PassFits(pass)) {
    outcome.end = pass.layout.frames < 1 ? PassEnd::kDone : PassEnd::kNoMemory;
    return outcome;
  }
  const SampleLayout& layout = pass.layout;
  const std::int64_t outputFrames = OutputFrameCount(layout.frames, pass.rate);
  const std::int64_t perWindow = Conversion::OutputsPerWindow(pass);
  const std::int64_t windows = (outputFrames + perWindow - 1) / perWindow;
  // A thread is worth starting for a few full windows of work, not for less.
  const std::int64_t fullWindows =
      std::max(outputFrames / kWindowOutputs,
               static_cast<std::int64_t>(static_cast<double>(layout.frames) *
                                         static_cast<double>(layout.FrameBytes()) / kWindowBytes));
  // Each thread's reading and two windows' outputs.
  const std::size_t slotBytes = Conversion::MaxFrames(pass) * layout.FrameBytes() +
                                2 * static_cast<std::size_t>(perWindow) * layout.KeptChannels();
  const auto affordable =
      static_cast<std::int64_t>(kAllWindows / std::max<std::size_t>(slotBytes, 1));
  int others = static_cast<int>(
      std::min<std::int64_t>({threads.Concurrency(), kMaxThreads, windows, fullWindows,
                              std::max<std::int64_t>(affordable - 1, 1)}) -
      1);
  others = std::max(others, 0);
  std::unique_ptr<ReadyCount> finished, freed, readTurn;
  if (others > 0 || pass.stream != nullptr) {
    finished = threads.NewReadyCount();
    freed = threads.NewReadyCount();
    readTurn = threads.NewReadyCount();
    if (!finished || !freed || !readTurn) others = 0;
  }
  // Outputs of two windows for each thread: they convert on while the
  // calling thread hands windows to the sink.
  const int slots = others > 0 ? 2 * (others + 1) : 1;
  Conversion work(pass, slots);
  if (!work.Prepare(others + 1)) {
    outcome.end = PassEnd::kNoMemory;
    return outcome;
  }
  if (others > 0 || (pass.stream != nullptr && readTurn)) {
    work.UseCounts(std::move(finished), std::move(freed), std::move(readTurn));
  } else if (pass.stream != nullptr) {
    // No counts to be had: a count of our own for the one thread.
    class Single final : public ReadyCount {
     public:
      void Raise(std::int64_t count) override { count_ = std::max(count_, count); }
      void WaitFor(std::int64_t) override {}

     private:
      std::int64_t count_ = 0;
    };
    work.UseCounts(nullptr, nullptr, std::make_unique<Single>());
  }

  std::vector<std::unique_ptr<WorkerThread>> helpers;
  for (int i = 0; i < others; ++i) {
    Reading& reading = work.ReadingOf(i + 1);
    std::unique_ptr<WorkerThread> helper =
        threads.Start([&work, &reading] { work.TakeWindows(reading); });
    if (!helper) break;
    helpers.push_back(std::move(helper));
  }

  std::int64_t delivered = 0;         // windows gone to the sink
  std::int64_t deliveredOutputs = 0;  // their outputs
  std::int64_t framesSeen = 0;        // a stream: frames read up to the last delivered window
  bool sinkFull = false;
  // Hands window `delivered` to the sink once it is converted; false when
  // every window has gone.
  auto deliverNext = [&]() {
    if (delivered >= work.windows() || sinkFull) return false;
    Slot& slot = work.SlotOf(delivered);
    while (slot.window.load(std::memory_order_acquire) != delivered) {
      const std::int64_t seen = work.counted() ? work.finished() : 0;
      if (!work.TakeOneWithoutWaiting(delivered, work.ReadingOf(0))) work.WaitForMore(seen);
    }
    if (slot.end > slot.first) {
      const auto bytes = static_cast<std::size_t>((slot.end - slot.first) * layout.KeptChannels());
      if (!sink(slot.out.data(), bytes)) sinkFull = true;
      deliveredOutputs = slot.end;
    }
    framesSeen = slot.framesSeen;
    ++delivered;
    work.Freed(delivered);
    return !sinkFull;
  };
  // Whether frame k is there, once the outputs of frames up to k have gone.
  auto reach = [&](std::int64_t k) {
    for (;;) {
      if (work.lengthKnown()) {
        const FrameMap& map = work.map();
        if (k > map.lastFrame()) {
          while (deliverNext()) {
          }
          return false;
        }
        if (deliveredOutputs >= map.FirstOutputOf(k + 1)) return true;
      } else if (k + 1 < framesSeen && deliveredOutputs >= work.map().FirstOutputOf(k + 1)) {
        return true;
      }
      if (!deliverNext()) {
        if (sinkFull) return false;
        // Every window has gone: what is left of the frames makes nothing more.
        if (!work.lengthKnown()) {
          work.DrainStream();
          continue;
        }
        return k <= work.map().lastFrame();
      }
    }
  };
  auto frames = [&] { return sinkFull ? 0 : work.map().lastFrame() + 1; };
  const bool done = TellMilestones(reach, frames, afterFrame);
  work.Stop();
  helpers.clear();  // waits until every other thread has returned
  if (!done) {
    outcome.end = PassEnd::kStopped;
    return outcome;
  }
  if (sinkFull) {
    outcome.end = PassEnd::kNoMemory;
    return outcome;
  }
  outcome.inputFrames = work.map().lastFrame() + 1;
  outcome.outputFrames = deliveredOutputs;
  return outcome;
}

}  // namespace tobrino
