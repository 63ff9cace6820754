#include "conversion/frame_pass.h"

#include <optional>
#include <vector>

#include "conversion/interpolation.h"
#include "conversion/milestones.h"
#include "conversion/pass_schedule.h"
#include "conversion/sample_decoding.h"
#include "conversion/standard_filter.h"
#include "conversion/window_plan.h"
#include "conversion/window_reading.h"

namespace tobrino {

namespace {

// Reads a window and converts it: the interpolation and the compander, or
// the standard filter.
class WindowConversion {
 public:
  WindowConversion(const FramePass& pass, WindowReader& reader, const StandardFilter* filter)
      : pass_(pass),
        reader_(reader),
        filter_(filter),
        kept_(static_cast<std::int32_t>(pass.layout.KeptChannels())),
        interpolation_(pass.kernel != nullptr ? *pass.kernel : ChosenInterpolationKernel()) {}

  void Fill(PassSchedule& schedule, std::int64_t w, Slot& slot, Reading& reading) const {
    if (reader_.stream()) {
      const bool going = schedule.ReadInTurn(w, reading.whileWaiting, [&] {
        slot.outputs = reader_.Read(w, reading, slot.framesSeen);
      });
      if (!going) return;
    } else {
      slot.outputs = reader_.Read(w, reading, slot.framesSeen);
    }
    if (slot.outputs.first < slot.outputs.end) Convert(slot, reading);
  }

 private:
  void Convert(Slot& slot, Reading& reading) const {
    const FrameMap& map = reader_.map();
    if (filter_ != nullptr) {
      filter_->Convert(reading.Held(), map.lastFrame() + 1, slot.outputs, reading.filter,
                       slot.out.data());
      return;
    }
    WithSamples(pass_.layout, reading.raw.data(), [&](const auto& samples) {
      InterpolateOutputs(interpolation_, map, samples, kept_, reading.held.first,
                         slot.outputs.first, slot.outputs.end, pass_.layout.SixteenBit(),
                         slot.out.data());
    });
  }

  const FramePass& pass_;
  WindowReader& reader_;
  const StandardFilter* filter_;
  const std::int32_t kept_;
  const InterpolationKernel& interpolation_;
};

// The calling thread's side of the pass: the windows handed to the sink in
// order, and the milestones found among the frames they cover.
class Delivery {
 public:
  Delivery(PassSchedule& schedule, WindowReader& reader, const OutputSink& sink, std::size_t kept)
      : schedule_(schedule), reader_(reader), sink_(sink), kept_(kept) {}

  // Whether frame k is there, once the outputs of frames up to k have gone.
  bool Reach(std::int64_t k) {
    for (;;) {
      if (reader_.lengthKnown()) {
        const FrameMap& map = reader_.map();
        if (k > map.lastFrame()) {
          while (DeliverNext()) {
          }
          return false;
        }
        if (deliveredOutputs_ >= map.FirstOutputOf(k + 1)) return true;
      } else if (k + 1 < framesSeen_ && deliveredOutputs_ >= reader_.map().FirstOutputOf(k + 1)) {
        return true;
      }
      if (!DeliverNext()) {
        if (sinkFull_ || readFailed_) return false;
        // Every window has gone: what is left of the frames makes nothing more.
        if (!reader_.lengthKnown()) {
          reader_.Drain(schedule_.ReadingOf(0));
          continue;
        }
        return k <= reader_.map().lastFrame();
      }
    }
  }
  std::int64_t Frames() const {
    return sinkFull_ || readFailed_ ? 0 : reader_.map().lastFrame() + 1;
  }
  bool sinkFull() const { return sinkFull_; }
  std::int64_t deliveredOutputs() const { return deliveredOutputs_; }

 private:
  // Hands window `delivered_` to the sink once it is converted; false when
  // every window has gone.
  bool DeliverNext() {
    if (delivered_ >= reader_.windows() || sinkFull_ || readFailed_) return false;
    schedule_.WaitForWindow(delivered_);
    // A window read where a read failed holds nothing to trust: nothing
    // more goes to the sink.
    if (reader_.failed()) {
      readFailed_ = true;
      return false;
    }
    const Slot& slot = schedule_.SlotOf(delivered_);
    if (slot.outputs.end > slot.outputs.first) {
      const auto bytes = static_cast<std::size_t>(slot.outputs.end - slot.outputs.first) * kept_;
      if (!sink_(slot.out.data(), bytes)) sinkFull_ = true;
      deliveredOutputs_ = slot.outputs.end;
    }
    framesSeen_ = slot.framesSeen;
    ++delivered_;
    schedule_.Freed(delivered_);
    return !sinkFull_;
  }

  PassSchedule& schedule_;
  WindowReader& reader_;
  const OutputSink& sink_;
  const std::size_t kept_;
  std::int64_t delivered_ = 0;         // windows gone to the sink
  std::int64_t deliveredOutputs_ = 0;  // their outputs
  std::int64_t framesSeen_ = 0;        // a stream: frames read up to the last delivered window
  bool sinkFull_ = false;
  bool readFailed_ = false;
};

// How the pass is left when the calling thread's wait for a stream is
// answered with a stop.
struct StoppedWhileWaiting {};

// What each thread asks while it waits for a stream: the calling thread the
// run, through `whileWaiting` (a stop leaves the pass at once); the others
// whether the pass has stopped, so that none of them waits on for a stream
// once it has.
void SetWaiting(PassSchedule& schedule, const WindowReader& reader,
                const WhileWaiting& whileWaiting) {
  std::vector<Reading>& readings = schedule.readings();
  for (std::size_t i = 1; i < readings.size(); ++i) {
    readings[i].whileWaiting = [&schedule] { return !schedule.stopped(); };
  }
  if (!whileWaiting) return;
  readings.front().whileWaiting = [&reader, &whileWaiting] {
    // Once the stream has ended, what is left is the conversion's own time.
    if (!reader.lengthKnown() && !whileWaiting()) throw StoppedWhileWaiting{};
    return true;
  };
}

// Stops the other threads and waits for them however the pass ends, an
// exception from the sink or from afterFrame included.
class Helpers {
 public:
  explicit Helpers(PassSchedule& schedule) : schedule_(schedule) {}
  ~Helpers() {
    schedule_.Stop();
    threads_.clear();  // waits until every other thread has returned
  }
  void Start(Threads& threads, int count) {
    for (int i = 0; i < count; ++i) {
      Reading& reading = schedule_.ReadingOf(i + 1);
      PassSchedule& schedule = schedule_;
      std::unique_ptr<WorkerThread> thread =
          threads.Start([&schedule, &reading] { schedule.TakeWindows(reading); });
      if (!thread) break;
      threads_.push_back(std::move(thread));
    }
  }

 private:
  PassSchedule& schedule_;
  std::vector<std::unique_ptr<WorkerThread>> threads_;
};

}  // namespace

PassOutcome ConvertFrames(const FramePass& pass, Threads& threads, const OutputSink& sink,
                          const std::function<bool(std::int64_t)>& afterFrame,
                          const WhileWaiting& whileWaiting) {
  PassOutcome outcome;
  if (pass.layout.frames < 1 || !PassFits(pass)) {
    outcome.end = pass.layout.frames < 1 ? PassEnd::kDone : PassEnd::kNoMemory;
    return outcome;
  }
  const WindowPlan plan(pass);
  std::optional<StandardFilter> filter;
  if (pass.lowPass != nullptr) filter.emplace(pass, plan.OutputsPerWindow());
  WindowReader reader(pass, plan);
  const WindowConversion conversion(pass, reader, filter ? &*filter : nullptr);
  const PassSchedule::Fill fill = [&](PassSchedule& schedule, std::int64_t w, Slot& slot,
                                      Reading& reading) {
    conversion.Fill(schedule, w, slot, reading);
  };
  int helpers = HelperThreads(pass, plan, threads);
  PassSchedule schedule(reader, fill, threads, helpers, plan.OutputsPerWindow(),
                        pass.layout.KeptChannels());
  if (filter) {
    for (Reading& reading : schedule.readings()) filter->Allocate(reading.filter);
  }

  if (pass.stream != nullptr) SetWaiting(schedule, reader, whileWaiting);

  Delivery delivery(schedule, reader, sink, pass.layout.KeptChannels());
  bool done = false;
  {
    Helpers running(schedule);
    running.Start(threads, helpers);
    try {
      done = TellMilestones([&](std::int64_t k) { return delivery.Reach(k); },
                            [&] { return delivery.Frames(); }, afterFrame);
    } catch (const StoppedWhileWaiting&) {
      done = false;
    }
  }
  if (!done) {
    outcome.end = PassEnd::kStopped;
  } else if (reader.failed()) {
    outcome.end = PassEnd::kReadFailed;
  } else if (delivery.sinkFull()) {
    outcome.end = PassEnd::kNoMemory;
  } else {
    outcome.inputFrames = reader.map().lastFrame() + 1;
    outcome.outputFrames = delivery.deliveredOutputs();
  }
  return outcome;
}

}  // namespace tobrino
