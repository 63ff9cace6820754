#include "conversion/window_reading.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "conversion/sample_decoding.h"

namespace tobrino {

WindowReader::WindowReader(const FramePass& pass, const WindowPlan& plan)
    : pass_(pass),
      plan_(plan),
      frameBytes_(pass.layout.FrameBytes()),
      initialMap_(pass.layout.frames, pass.rate, PassOutputFrames(pass, pass.layout.frames)) {
  map_.store(&initialMap_, std::memory_order_relaxed);
  windows_.store(plan.Windows(initialMap_), std::memory_order_relaxed);
  if (stream()) {
    carryFrames_ =
        std::min<std::int64_t>(static_cast<std::int64_t>(plan.MaxFrames()), plan.MaxOverlap() + 4);
    carry_.Allocate(static_cast<std::size_t>(carryFrames_) * frameBytes_);
  }
}

void WindowReader::Allocate(Reading& reading) const {
  reading.raw.Allocate(plan_.MaxFrames() * frameBytes_ + kPairSlack);
}

FrameRange WindowReader::Read(std::int64_t w, Reading& reading, std::int64_t& framesSeen) {
  if (stream()) {
    const FrameRange outputs = ReadFromStream(w, reading);
    framesSeen = pass_.stream->position();
    return outputs;
  }
  const FrameRange outputs = plan_.Outputs(w, initialMap_);
  if (outputs.first < outputs.end) {
    reading.held = plan_.Needed(initialMap_, outputs);
    if (!pass_.reader->ReadFrames(reading.held.first, reading.held.end - reading.held.first,
                                  reading.raw.data())) {
      failed_.store(true, std::memory_order_release);
    }
  }
  return outputs;
}

// The frames window w shares with the window before come from the last
// frames that window held, kept aside; those after them from the stream,
// passing over the frames no window needs. When the stream ends here, the
// frames are known, and so is what every window makes.
FrameRange WindowReader::ReadFromStream(std::int64_t w, Reading& reading) {
  FrameStream& stream = *pass_.stream;
  const FrameMap* map = map_.load(std::memory_order_relaxed);
  FrameRange outputs = plan_.Outputs(w, *map);
  if (outputs.first >= outputs.end)
    return outputs;  // past the end: the stream is not this window's
  const FrameRange want = plan_.Needed(*map, outputs);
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
                  reading.raw.size() - static_cast<std::size_t>(held - want.first) * frameBytes_,
                  reading.whileWaiting);
    }
    if (stream.position() == held) {
      held += stream.Read(at(held), want.end - held, reading.whileWaiting);
    }
  }
  if (stream.failed()) failed_.store(true, std::memory_order_release);
  if (stream.ended() && !ended_.load(std::memory_order_relaxed)) EndStream();
  FrameRange got = {want.first, held};
  if (ended_.load(std::memory_order_relaxed)) {
    map = map_.load(std::memory_order_relaxed);
    outputs = plan_.Outputs(w, *map);
    if (outputs.first >= outputs.end) return outputs;
    const std::int64_t n = map->lastFrame() + 1;
    if (want.first >= n) {
      // Not one of the window's frames arrived: every output it makes
      // stands on the last frame, which the stream keeps.
      got = {n - 1, n};
      std::memcpy(raw, stream.LastFrame(), frameBytes_);
    }
    if (pass_.lowPass == nullptr && plan_.Needed(*map, outputs).end > n) {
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
  return outputs;
}

void WindowReader::EndStream() {
  const std::int64_t n = pass_.stream->position();
  finalMap_.emplace(n, pass_.rate, PassOutputFrames(pass_, n));
  windows_.store(n < 1 ? 0 : plan_.Windows(*finalMap_), std::memory_order_release);
  map_.store(&*finalMap_, std::memory_order_release);
  ended_.store(true, std::memory_order_release);
}

void WindowReader::Drain(Reading& scratch) {
  FrameStream& stream = *pass_.stream;
  while (!stream.ended()) {
    if (stream.Skip(INT64_MAX / 2, scratch.raw.data(), scratch.raw.size(), scratch.whileWaiting) ==
        0) {
      break;
    }
  }
  if (stream.failed()) failed_.store(true, std::memory_order_release);
  if (stream.givenUp()) return;  // the pass is stopping: the length stays unknown
  if (!ended_.load(std::memory_order_relaxed)) EndStream();
}

}  // namespace tobrino
