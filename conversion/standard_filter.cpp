#include "conversion/standard_filter.h"

#include <algorithm>
#include <cstring>

#include "conversion/mu_law.h"
#include "conversion/sample_decoding.h"
#include "conversion/standard_kernels.h"

namespace tobrino {

namespace {

// The half-band filter's values are made this many at a time, from the
// input's frames around them laid out first in a row, then split into the
// even and the odd ones.
constexpr std::int64_t kHalvedPiece = 4096;
constexpr std::int64_t kHalvingInput = 2 * kHalvedPiece + 4 * kHalfBandPairs;
constexpr std::int64_t kHalvingRoom = kHalvingInput + 2 * (kHalvedPiece + 2 * kHalfBandPairs);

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

}  // namespace

StandardFilter::StandardFilter(const FramePass& pass, std::int64_t outputsPerWindow)
    : layout_(pass.layout),
      kept_(static_cast<std::int32_t>(pass.layout.KeptChannels())),
      rate_(pass.rate),
      lowPass_(*pass.lowPass),
      perWindow_(outputsPerWindow),
      dot_(ChosenDotKernel()),
      standard_(ChosenStandardKernel()) {}

std::int64_t StandardFilter::FilterRoomFloats() const {
  if (lowPass_.chunked()) return lowPass_.chunkTaps();
  return (perWindow_ - 1) * rate_ / lowPass_.denominator() + 2 + lowPass_.taps();
}

std::int64_t StandardFilter::RowRoom() const {
  return lowPass_.chunked() ? lowPass_.chunkTaps() : 4 * lowPass_.taps();
}

void StandardFilter::Allocate(FilterRoom& room) const {
  room.floats.Allocate(
      static_cast<std::size_t>(FilterRoomFloats() + RowRoom() + kHalvingRoom + 16));
  room.lanes.Allocate(static_cast<std::size_t>(kept_) * (kLanes + 2));
  if (PartByPart()) {
    room.span.Allocate(static_cast<std::size_t>(SpanFloats()));
    room.weights.Allocate(static_cast<std::size_t>(3 * perWindow_));
    room.places.Allocate(static_cast<std::size_t>(4 * perWindow_));
  }
}

// The filter's frames that one part of the taps of a window's outputs
// reach: the window's outputs lie at most this far apart, and a part holds
// at most chunkTaps() taps.
std::int64_t StandardFilter::SpanFrames() const {
  return (perWindow_ - 1) * rate_ / lowPass_.denominator() + 2 + lowPass_.chunkTaps();
}
std::int64_t StandardFilter::SpanFloats() const {
  return kept_ * (SpanFrames() + perWindow_ * kLanes);
}
bool StandardFilter::PartByPart() const {
  // About 4 MiB a thread at most: many channels at high rates take each
  // output's parts in turn instead.
  return lowPass_.chunked() && SpanFloats() <= (std::int64_t{1} << 20);
}

StandardFilter::Room StandardFilter::RoomOf(FilterRoom& room) const {
  float* frames = room.floats.data();
  float* rows = frames + FilterRoomFloats();
  return Room{frames, rows, rows + RowRoom()};
}

// The channel's samples of frames lo .. hi - 1 as 16-bit linear values,
// into `into`; a frame before the first or past the last stands for the
// first or the last.
void StandardFilter::LoadLinear(const HeldFrames& in, std::int64_t n, std::int32_t c,
                                std::int64_t lo, std::int64_t hi, float* into) const {
  const std::int64_t last = n - 1;
  const std::int64_t a = std::clamp<std::int64_t>(lo, 0, last);
  const std::int64_t b = std::clamp<std::int64_t>(hi, a + 1, last + 1);
  const std::int64_t base = in.frames.first;
  float atA = 0.0f;
  float atLast = 0.0f;
  WithSamples(layout_, in.raw, [&](const auto& samples) {
    const std::int64_t from = std::max(a, lo);
    const std::int64_t to = std::min(b, hi);
    bool loaded = false;
    if constexpr (requires { samples.Packed(0); }) {
      const PackedChannel channel = samples.Packed(c);
      if (StandardKernel::Takes(channel) && from < to) {
        standard_.linear(channel, from - base, to - from, into + (from - lo));
        loaded = true;
      }
    }
    for (std::int64_t k = from; k < to && !loaded; ++k) {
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
void StandardFilter::LoadFilterFrames(const HeldFrames& in, std::int64_t n, std::int32_t c,
                                      std::int64_t lo, std::int64_t hi, float* into,
                                      float* halvingRoom) const {
  if (lowPass_.halvings() == 0) {
    LoadLinear(in, n, c, lo, hi, into);
    return;
  }
  constexpr int kPairs = kHalfBandPairs;
  const float* weight = lowPass_.halfBand();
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
    // Frames 2m - (2j - 1) and 2m + (2j - 1) of value m = p0 + i are
    // odd[i + kPairs - j] and odd[i + kPairs + j - 1].
    standard_.halfBand(weight, odd, even, count, into + (p0 - lo));
  }
}

// The filter's frames before this one all stand for the first frame of
// the input, and those from TailEdge(n) on for the last (the edge rule).
std::int64_t StandardFilter::HeadEdge() const {
  return lowPass_.halvings() ? -(kHalfBandPairs - 1) : 0;
}
std::int64_t StandardFilter::TailEdge(std::int64_t n) const {
  return lowPass_.halvings() ? (n + kHalfBandReach) / 2 : n;
}

StandardFilter::EdgeSplit StandardFilter::SplitOf(std::int64_t start, std::int64_t n) const {
  const std::int64_t taps = lowPass_.taps();
  EdgeSplit split{0, taps};
  const std::int64_t headRun = std::clamp<std::int64_t>(HeadEdge() - start, 0, taps);
  const std::int64_t tailRun = std::clamp<std::int64_t>(start + taps - TailEdge(n), 0, taps);
  if (headRun >= lowPass_.edgeTaps()) split.head = headRun / kLanes * kLanes;
  if (tailRun >= lowPass_.edgeTaps()) split.tail = (taps - tailRun + kLanes - 1) / kLanes * kLanes;
  return split;
}

void StandardFilter::Convert(const HeldFrames& in, std::int64_t n, FrameRange outputs,
                             FilterRoom& room, std::uint8_t* out) const {
  if (!lowPass_.filters()) {
    CodeEachFrame(in, outputs, out);
    return;
  }
  const std::int64_t denominator = lowPass_.denominator();
  const std::int64_t before = lowPass_.before();
  const std::int64_t taps = lowPass_.taps();
  if (lowPass_.chunked()) {
    if (PartByPart()) {
      FilterPartByPart(in, n, outputs, room, out);
    } else {
      FilterEachOutput(in, n, outputs, room, out);
    }
    return;
  }
  // The outputs whose taps the edge rule splits come first and last.
  auto edged = [&](std::int64_t x) {
    const EdgeSplit split = SplitOf(x * rate_ / denominator - before, n);
    return split.head > 0 || split.tail < taps;
  };
  std::int64_t plainFirst = outputs.first;
  while (plainFirst < outputs.end && edged(plainFirst)) ++plainFirst;
  std::int64_t plainEnd = std::max(plainFirst, outputs.end);
  while (plainEnd > plainFirst && edged(plainEnd - 1)) --plainEnd;
  auto at = [&](std::int64_t x) { return out + (x - outputs.first) * kept_; };
  FilterEachOutput(in, n, {outputs.first, plainFirst}, room, out);
  if (plainFirst < plainEnd) {
    const Room r = RoomOf(room);
    for (std::int32_t c = 0; c < kept_; ++c) {
      FilterChannel(in, n, c, {plainFirst, plainEnd}, r, at(plainFirst) + c);
    }
  }
  FilterEachOutput(in, n, {plainEnd, outputs.end}, room, at(plainEnd));
}

// At 8000 Hz, output x is frame x: its samples coded one by one, or where
// they are µ-law bytes already, and not mixed, those bytes as they are.
void StandardFilter::CodeEachFrame(const HeldFrames& in, FrameRange outputs,
                                   std::uint8_t* out) const {
  const std::int64_t base = in.frames.first;
  const std::size_t frameBytes = layout_.FrameBytes();
  if (layout_.encoding == SampleEncoding::kMuLaw && !layout_.mix) {
    std::memcpy(out, in.raw + static_cast<std::size_t>(outputs.first - base) * frameBytes,
                static_cast<std::size_t>(outputs.end - outputs.first) * frameBytes);
    return;
  }
  WithSamples(layout_, in.raw, [&](const auto& samples) {
    std::uint8_t* byte = out;
    for (std::int64_t x = outputs.first; x < outputs.end; ++x) {
      for (std::int32_t c = 0; c < kept_; ++c) {
        *byte++ = MuLawByte(static_cast<std::int16_t>(samples(x - base, c)));
      }
    }
  });
}

// Outputs `outputs` of channel c, whole sums over rows at hand, into
// out[(x - outputs.first) * kept].
void StandardFilter::FilterChannel(const HeldFrames& in, std::int64_t n, std::int32_t c,
                                   FrameRange outputs, const Room& room, std::uint8_t* out) const {
  const LowPass& lowPass = lowPass_;
  const std::int64_t rate = rate_;
  float* frames = room.frames;
  float* rows = room.rows;
  const std::int64_t taps = lowPass.taps();
  const std::int64_t before = lowPass.before();
  const std::int64_t denominator = lowPass.denominator();
  const std::int64_t first = outputs.first;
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
    double sum = 0.0;
    lowPass.PassRowSums(&part, 1, &sum);
    return lowPass.PassCoefficients(part, sum, 0, taps, scratch);
  };
  const std::int64_t period = lowPass.period();
  const std::int64_t periodFrames = lowPass.periodFrames();
  const std::int64_t count = outputs.end - first;
  const std::int64_t lo = first * rate / denominator - before;
  LoadFilterFrames(in, n, c, lo, (outputs.end - 1) * rate / denominator - before + taps, frames,
                   room.halving);
  Position at(rate, denominator, first);
  std::int64_t done = 0;
  // Outputs a period apart share their coefficients: four such at a time.
  // Each group's bytes are coded once the next group's sums are under way,
  // so that the coding does not wait for its own sums to arrive.
  for (; done + 4 * period <= count; done += 4 * period) {
    at = Position(rate, denominator, first + done);
    float sums[2][4];
    for (std::int64_t i = 0; i < period; ++i, at.Advance()) {
      const float* s[4];
      for (int j = 0; j < 4; ++j) s[j] = frames + (at.whole() + j * periodFrames - before - lo);
      kernel.fourOneRow(row(at.part(), rows), s, taps, sums[i % 2]);
      if (i == 0) continue;
      for (int j = 0; j < 4; ++j) store(first + done + i - 1 + j * period, sums[(i - 1) % 2][j]);
    }
    for (int j = 0; j < 4; ++j) {
      store(first + done + period - 1 + j * period, sums[(period - 1) % 2][j]);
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

// Outputs `outputs`, one at a time for every channel, into out[(x -
// outputs.first) * kept + c]: each output's coefficients in parts of at most
// chunkTaps() taps, worked out once for all channels; the edge rule where it
// applies.
void StandardFilter::FilterEachOutput(const HeldFrames& in, std::int64_t n, FrameRange outputs,
                                      FilterRoom& filterRoom, std::uint8_t* out) const {
  if (outputs.first >= outputs.end) return;
  const LowPass& lp = lowPass_;
  const std::int64_t taps = lp.taps();
  const std::int64_t before = lp.before();
  const std::int64_t chunk = std::min(taps, lp.chunkTaps());
  const Room room = RoomOf(filterRoom);
  float* lanes = filterRoom.lanes.data();
  // The values the edges stand for, each channel's, in the filter's frames:
  // each side's loaded where an output first needs it (the window then
  // holds that end of the input).
  float* heads = lanes + static_cast<std::size_t>(kept_) * kLanes;
  float* tails = heads + kept_;
  bool headsLoaded = false, tailsLoaded = false;
  const DotKernel kernel = dot_;
  Position at(rate_, lp.denominator(), outputs.first);
  // The rows' sums, four outputs' at a time.
  double sums[4] = {};
  for (std::int64_t x = outputs.first; x < outputs.end; ++x, at.Advance()) {
    const auto lane = static_cast<int>((x - outputs.first) % 4);
    if (lane == 0) {
      std::int64_t parts[4];
      const int count = static_cast<int>(std::min<std::int64_t>(4, outputs.end - x));
      Position next = at;
      for (int j = 0; j < count; ++j, next.Advance()) parts[j] = next.part();
      lp.PassRowSums(parts, count, sums);
    }
    const std::int64_t start = at.whole() - before;
    const EdgeSplit split = SplitOf(start, n);
    if (split.head > 0 && !headsLoaded) {
      for (std::int32_t c = 0; c < kept_; ++c) {
        LoadFilterFrames(in, n, c, HeadEdge() - 1, HeadEdge(), heads + c, room.halving);
      }
      headsLoaded = true;
    }
    if (split.tail < taps && !tailsLoaded) {
      for (std::int32_t c = 0; c < kept_; ++c) {
        LoadFilterFrames(in, n, c, TailEdge(n), TailEdge(n) + 1, tails + c, room.halving);
      }
      tailsLoaded = true;
    }
    std::fill(lanes, lanes + static_cast<std::size_t>(kept_) * kLanes, 0.0f);
    const double sum = sums[lane];
    double headWeight = 0.0, tailWeight = 0.0;
    for (std::int64_t t0 = 0; t0 < taps; t0 += chunk) {
      const std::int64_t t1 = std::min(taps, t0 + chunk);
      const float* co = lp.PassCoefficients(at.part(), sum, t0, t1, room.rows);
      // The taps of the part before split.head, within, and from split.tail.
      const std::int64_t in0 = std::clamp(split.head, t0, t1);
      const std::int64_t in1 = std::clamp(split.tail, in0, t1);
      for (std::int64_t t = t0; t < in0; ++t) headWeight = headWeight + co[t - t0];
      for (std::int64_t t = in1; t < t1; ++t) tailWeight = tailWeight + co[t - t0];
      if (in0 >= in1) continue;
      for (std::int32_t c = 0; c < kept_; ++c) {
        LoadFilterFrames(in, n, c, start + in0, start + in1, room.frames, room.halving);
        kernel.accumulate(lanes + static_cast<std::size_t>(c) * kLanes, co + (in0 - t0),
                          room.frames, in1 - in0);
      }
    }
    std::uint8_t* byte = out + (x - outputs.first) * kept_;
    for (std::int32_t c = 0; c < kept_; ++c) {
      float v = SumLanes(lanes + static_cast<std::size_t>(c) * kLanes);
      if (split.head > 0) v = v + static_cast<float>(headWeight) * heads[c];
      if (split.tail < taps) v = v + static_cast<float>(tailWeight) * tails[c];
      byte[c] = StandardByte(v);
    }
  }
}

// Outputs `outputs` as FilterEachOutput makes them, their sums in parts
// taken a part at a time for all of them: each channel's frames of a part
// loaded once for every output that reaches them, each output's lanes and
// edge weights carried from part to part, so that each output adds up the
// same products in the same order.
void StandardFilter::FilterPartByPart(const HeldFrames& in, std::int64_t n, FrameRange outputs,
                                      FilterRoom& filterRoom, std::uint8_t* out) const {
  if (outputs.first >= outputs.end) return;
  const LowPass& lp = lowPass_;
  const std::int64_t taps = lp.taps();
  const std::int64_t chunk = lp.chunkTaps();
  const std::int64_t count = outputs.end - outputs.first;
  const Room room = RoomOf(filterRoom);
  float* frames = filterRoom.span.data();
  const std::int64_t spanFrames = SpanFrames();
  float* lanes = frames + kept_ * spanFrames;  // output i's, channel c's at (i * kept + c) * kLanes
  double* weights = filterRoom.weights.data();      // sum, head, tail of output i at 3i
  std::int64_t* places = filterRoom.places.data();  // start, part, head, tail of output i at 4i
  float* heads = filterRoom.lanes.data() + static_cast<std::size_t>(kept_) * kLanes;
  float* tails = heads + kept_;
  bool anyHead = false, anyTail = false;
  Position at(rate_, lp.denominator(), outputs.first);
  for (std::int64_t i = 0; i < count; ++i, at.Advance()) {
    const std::int64_t start = at.whole() - lp.before();
    const EdgeSplit split = SplitOf(start, n);
    places[4 * i] = start;
    places[4 * i + 1] = at.part();
    places[4 * i + 2] = split.head;
    places[4 * i + 3] = split.tail;
    anyHead = anyHead || split.head > 0;
    anyTail = anyTail || split.tail < taps;
    weights[3 * i + 1] = weights[3 * i + 2] = 0.0;
  }
  for (std::int64_t i = 0; i < count; i += 4) {
    std::int64_t parts[4];
    double sums[4];
    const int group = static_cast<int>(std::min<std::int64_t>(4, count - i));
    for (int j = 0; j < group; ++j) parts[j] = places[4 * (i + j) + 1];
    lp.PassRowSums(parts, group, sums);
    for (int j = 0; j < group; ++j) weights[3 * (i + j)] = sums[j];
  }
  for (std::int32_t c = 0; c < kept_; ++c) {
    if (anyHead) LoadFilterFrames(in, n, c, HeadEdge() - 1, HeadEdge(), heads + c, room.halving);
    if (anyTail) LoadFilterFrames(in, n, c, TailEdge(n), TailEdge(n) + 1, tails + c, room.halving);
  }
  std::fill(lanes, lanes + count * kept_ * kLanes, 0.0f);
  const DotKernel kernel = dot_;
  for (std::int64_t t0 = 0; t0 < taps; t0 += chunk) {
    const std::int64_t t1 = std::min(taps, t0 + chunk);
    // The frames this part's taps reach within the edges, of every output.
    std::int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int64_t in0 = std::clamp(places[4 * i + 2], t0, t1);
      const std::int64_t in1 = std::clamp(places[4 * i + 3], in0, t1);
      if (in0 >= in1) continue;
      lo = std::min(lo, places[4 * i] + in0);
      hi = std::max(hi, places[4 * i] + in1);
    }
    for (std::int32_t c = 0; c < kept_ && lo < hi; ++c) {
      LoadFilterFrames(in, n, c, lo, hi, frames + c * spanFrames, room.halving);
    }
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int64_t start = places[4 * i];
      const float* co = lp.PassCoefficients(places[4 * i + 1], weights[3 * i], t0, t1, room.rows);
      // The taps of the part before the head split, within, and from the tail split.
      const std::int64_t in0 = std::clamp(places[4 * i + 2], t0, t1);
      const std::int64_t in1 = std::clamp(places[4 * i + 3], in0, t1);
      double& headWeight = weights[3 * i + 1];
      double& tailWeight = weights[3 * i + 2];
      for (std::int64_t t = t0; t < in0; ++t) headWeight = headWeight + co[t - t0];
      for (std::int64_t t = in1; t < t1; ++t) tailWeight = tailWeight + co[t - t0];
      if (in0 >= in1) continue;
      for (std::int32_t c = 0; c < kept_; ++c) {
        kernel.accumulate(lanes + (i * kept_ + c) * kLanes, co + (in0 - t0),
                          frames + c * spanFrames + (start + in0 - lo), in1 - in0);
      }
    }
  }
  for (std::int64_t i = 0; i < count; ++i) {
    std::uint8_t* byte = out + i * kept_;
    const bool head = places[4 * i + 2] > 0;
    const bool tail = places[4 * i + 3] < taps;
    for (std::int32_t c = 0; c < kept_; ++c) {
      float v = SumLanes(lanes + (i * kept_ + c) * kLanes);
      if (head) v = v + static_cast<float>(weights[3 * i + 1]) * heads[c];
      if (tail) v = v + static_cast<float>(weights[3 * i + 2]) * tails[c];
      byte[c] = StandardByte(v);
    }
  }
}

}  // namespace tobrino
