// ConvertFiles: the files of a run converted side by side, on as many
// threads as there are processors to spare, each into its pending file,
// while the run's thread takes the files' turns one after another. At its
// turn a file is converted there and then, or, where a worker began it
// ahead, the host is told what its conversion told so far and then the
// rest as it comes; then it is saved. Whatever the user sees and answers
// happens at the turns, in order, as in a run of one file after another:
// only the reading and converting happen early.
#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "conversion/file_conversion.h"
#include "conversion/intent_record.h"
#include "conversion/pass_schedule.h"
#include "conversion/run.h"
#include "conversion/shared_processors.h"
#include "conversion/sleeper.h"
#include "conversion/window_plan.h"

namespace tobrino {

namespace {

// The windows of every thread of every file together: a 1 MiB reading and
// its outputs for each of 16 threads, which with the program's own few MiB
// keeps a batch within 32 MiB on any number of processors.
constexpr std::size_t kAllWindows = std::size_t{18} << 20;
// Files begun ahead of their turn, at most; each finished one holds its
// pending file open, and its record, until its turn.
constexpr int kMostAhead = 64;

// The platform's threads, as many at once as were counted when the batch
// began: a pass asks each time it plans its helpers.
class CountedThreads final : public Threads {
 public:
  CountedThreads(Threads& threads, int processors) : threads_(threads), processors_(processors) {}
  std::unique_ptr<WorkerThread> Start(std::function<void()> work) override {
    return threads_.Start(std::move(work));
  }
  int Concurrency() override { return processors_; }
  std::unique_ptr<ReadyCount> NewReadyCount() override { return threads_.NewReadyCount(); }

 private:
  Threads& threads_;
  const int processors_;
};

// One file of the batch, as the workers and the run's thread share it.
struct BatchFile {
  // Who converts it, claimed once: a worker ahead of its turn, or the run's
  // thread at its turn.
  enum Owner : int { kNobody, kWorker, kRunThread };
  std::atomic<int> owner{kNobody};
  // A worker's: the record and the worker's number are set before it claims
  // the file, the rest before the record is closed.
  std::atomic<std::size_t> worker{0};
  std::unique_ptr<IntentRecord> record;
  ConvertedFile converted;
  std::exception_ptr error;
};

class Batch {
 public:
  Batch(const RunPlatform& platform, const RunSettings& settings,
        const std::vector<ConversionJob>& jobs, const std::vector<std::string>& outputPaths,
        const std::vector<bool>& early, const std::vector<FileIdentity>& inputs)
      : platform_(platform),
        settings_(settings),
        jobs_(jobs),
        outputPaths_(outputPaths),
        early_(early),
        inputs_(inputs),
        files_(jobs.size()) {
    const auto waiting = static_cast<std::size_t>(std::count(early.begin(), early.end(), true));
    if (waiting == 0) return;
    const int processors = platform.threads.Concurrency();
    const std::size_t workers = std::min(waiting, static_cast<std::size_t>(processors));
    // One sleeper for the run's thread and one for each worker; without them
    // every file waits for its turn.
    std::vector<std::unique_ptr<Sleeper>> sleepers;
    for (std::size_t w = 0; w <= workers; ++w) {
      std::unique_ptr<ReadyCount> count = platform.threads.NewReadyCount();
      if (!count) return;
      sleepers.push_back(std::make_unique<Sleeper>(std::move(count)));
    }
    runSleeper_ = std::move(sleepers.back());
    sleepers.pop_back();
    sleepers_ = std::move(sleepers);
    shared_.emplace(processors, kAllWindows, [this] { ShareGiven(); });
    counted_.emplace(platform.threads, processors);
    ahead_ = std::clamp(2 * processors, 2, kMostAhead);
    for (std::size_t w = 0; w < workers; ++w) {
      std::unique_ptr<WorkerThread> worker = platform.threads.Start([this, w] { Work(w); });
      if (!worker) break;
      workers_.push_back(std::move(worker));
    }
  }
  ~Batch() { Stop(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // File `i`'s turn has come: it wakes the workers that wait for it.
  void BeginTurn(std::size_t i) {
    const auto turn = static_cast<std::int64_t>(i);
    turn_.store(turn);
    holdBack_.store(false);
    for (const auto& sleeper : sleepers_) {
      if (sleeper->wantsTurn.load() <= turn) sleeper->Wake();
    }
  }

  // File `i` at its turn: converted now, or the rest of its conversion told
  // as it comes; then saved.
  FileResult Convert(std::size_t i) {
    BatchFile& f = files_[i];
    int nobody = BatchFile::kNobody;
    if (workers_.empty() || f.owner.compare_exchange_strong(nobody, BatchFile::kRunThread)) {
      return ConvertAtTurn(i);
    }
    if (!f.record->TellTo(platform_.host)) {
      GiveUp(f);
      f.record.reset();
      return EndedResult(jobs_[i].wavPath, RunEnding::kAborted);
    }
    f.record.reset();  // told: it takes no more room
    if (f.error) std::rethrow_exception(f.error);
    // Claimed while no file was to be begun: nothing of it was converted.
    if (!f.converted.ended && !f.converted.spool) return ConvertAtTurn(i);
    return Finish(i, std::move(f.converted));
  }

  // File `i` is not converted at its turn after all: what was begun of it
  // goes.
  void Skip(std::size_t i) {
    BatchFile& f = files_[i];
    int nobody = BatchFile::kNobody;
    if (!f.owner.compare_exchange_strong(nobody, BatchFile::kRunThread)) GiveUp(f);
  }

  // Gives up every file begun ahead and waits for the workers. The pending
  // files that were not placed go with the batch.
  void Stop() {
    stopping_.store(true);
    for (BatchFile& f : files_) {
      if (f.owner.load() == BatchFile::kWorker && f.record) f.record->GiveUp();
    }
    for (const auto& sleeper : sleepers_) sleeper->Wake();
    workers_.clear();
  }

 private:
  class AheadPacing;
  class TurnPacing;

  FileOfRun FileOf(std::size_t i) const { return FileOfRun{jobs_[i], outputPaths_[i], inputs_}; }
  bool stopping() const { return stopping_.load(); }
  bool AtTurn(std::size_t i) const { return turn_.load() >= static_cast<std::int64_t>(i); }

  // A worker's life: the files in order, each claimed where nobody has it,
  // no further ahead of the turns than ahead_ files.
  void Work(std::size_t w) {
    Sleeper& me = *sleepers_[w];
    for (;;) {
      const std::size_t i = next_.fetch_add(1);
      if (i >= files_.size()) return;
      if (!early_[i]) continue;
      const std::int64_t first = static_cast<std::int64_t>(i) - ahead_ + 1;  // its first turn
      me.wantsTurn.store(first);
      me.WaitUntil([&] { return stopping() || (turn_.load() >= first && !holdBack_.load()); });
      me.wantsTurn.store(INT64_MAX);
      if (stopping()) return;
      if (MayConvertEarly(i)) ConvertAhead(i, w);
    }
  }

  // Where the platform cannot tell, the file waits for its turn.
  bool MayConvertEarly(std::size_t i) {
    try {
      return platform_.files.MayConvertEarly(jobs_[i].wavPath.c_str(), outputPaths_[i].c_str());
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // The pass's threads: the shares of as many of the helpers it would start
  // as are free now.
  PassThreads& TakeHelpers(std::optional<PassThreads>& threads, const FramePass& pass,
                           std::size_t bytes) {
    const WindowPlan plan(pass);
    const int wanted = HelperThreads(pass, plan, *counted_);
    int taken = 0;
    while (taken < wanted && shared_->TryTake(bytes)) ++taken;
    return threads.emplace(platform_.threads, *shared_, bytes, taken);
  }

  void ShareGiven() {
    for (const auto& sleeper : sleepers_) {
      if (sleeper->wantsShare.load()) sleeper->Wake();
    }
  }

  void ConvertAhead(std::size_t i, std::size_t w);
  FileResult ConvertAtTurn(std::size_t i);

  FileResult Finish(std::size_t i, ConvertedFile converted) {
    if (converted.ended) return *converted.ended;
    // Its bytes could not stay on the disk (it may be full): the files
    // begun ahead give their room back, to be converted again at their
    // turns, so that saving finds the room a run of one file after another
    // would find.
    if (converted.spool->InMemory()) Restart(i);
    return SaveConverted(platform_, settings_, FileOf(i), converted);
  }

  // Gives up every file begun after file `i`, to be converted at its turn,
  // and begins no more before the next turn.
  void Restart(std::size_t i) {
    if (workers_.empty()) return;
    holdBack_.store(true);
    for (std::size_t j = i + 1; j < files_.size(); ++j) {
      BatchFile& f = files_[j];
      if (f.owner.load() != BatchFile::kWorker) continue;
      GiveUp(f);
      f.record.reset();
      f.owner.store(BatchFile::kNobody);
    }
  }

  // Stops the file's conversion and waits for it; its pending file goes.
  void GiveUp(BatchFile& f) {
    f.record->GiveUp();
    sleepers_[f.worker.load()]->Wake();
    f.record->WaitUntilClosed();
    f.converted = ConvertedFile{};
  }

  const RunPlatform& platform_;
  const RunSettings& settings_;
  const std::vector<ConversionJob>& jobs_;
  const std::vector<std::string>& outputPaths_;
  const std::vector<bool>& early_;
  const std::vector<FileIdentity>& inputs_;
  std::vector<BatchFile> files_;
  std::unique_ptr<Sleeper> runSleeper_;
  std::vector<std::unique_ptr<Sleeper>> sleepers_;  // each worker's
  std::optional<SharedProcessors> shared_;
  std::optional<CountedThreads> counted_;
  std::int64_t ahead_ = 0;
  std::atomic<std::int64_t> turn_{0};
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> holdBack_{false};  // no file is begun ahead until the next turn
  std::vector<std::unique_ptr<WorkerThread>> workers_;
};

// A file a worker converts ahead of its turn: it waits for its turn where it
// has to, and for a share of the processors and memory before its pass,
// unless its turn has come meanwhile.
class Batch::AheadPacing final : public FilePacing {
 public:
  AheadPacing(Batch& batch, std::size_t i, std::size_t w)
      : batch_(batch), i_(i), me_(*batch.sleepers_[w]), record_(*batch.files_[i].record) {}

  bool WaitForTurn() override {
    me_.wantsTurn.store(static_cast<std::int64_t>(i_));
    me_.WaitUntil([&] { return over() || batch_.AtTurn(i_); });
    me_.wantsTurn.store(INT64_MAX);
    return !over();
  }
  Threads& BeginPass(const FramePass& pass, std::size_t bytes) override {
    SharedProcessors& shared = *batch_.shared_;
    me_.wantsTurn.store(static_cast<std::int64_t>(i_));
    me_.wantsShare.store(true);
    me_.WaitUntil([&] {
      // At its turn, or given up (it stops at its first question), it waits
      // no more.
      if (batch_.AtTurn(i_) || over()) {
        shared.Take(bytes);
        return true;
      }
      return shared.TryTake(bytes);
    });
    me_.wantsShare.store(false);
    me_.wantsTurn.store(INT64_MAX);
    bytes_ = bytes;
    return batch_.TakeHelpers(threads_, pass, bytes);
  }
  void EndPass() override {
    threads_.reset();
    batch_.shared_->Give(bytes_);
  }

 private:
  bool over() const { return batch_.stopping() || record_.givenUp(); }

  Batch& batch_;
  const std::size_t i_;
  Sleeper& me_;
  IntentRecord& record_;
  std::size_t bytes_ = 0;
  std::optional<PassThreads> threads_;
};

// The file at its turn on the run's thread, beside the files begun ahead:
// its pass takes its share whatever is free, and its helpers' what is free.
class Batch::TurnPacing final : public FilePacing {
 public:
  explicit TurnPacing(Batch& batch) : batch_(batch) {}
  bool WaitForTurn() override { return true; }
  Threads& BeginPass(const FramePass& pass, std::size_t bytes) override {
    batch_.shared_->Take(bytes);
    bytes_ = bytes;
    return batch_.TakeHelpers(threads_, pass, bytes);
  }
  void EndPass() override {
    threads_.reset();
    batch_.shared_->Give(bytes_);
  }

 private:
  Batch& batch_;
  std::size_t bytes_ = 0;
  std::optional<PassThreads> threads_;
};

void Batch::ConvertAhead(std::size_t i, std::size_t w) {
  BatchFile& f = files_[i];
  // Without a record of its own the file waits for its turn.
  try {
    f.record = std::make_unique<IntentRecord>(*runSleeper_);
  } catch (const std::bad_alloc&) {
    return;
  }
  f.worker.store(w);
  int nobody = BatchFile::kNobody;
  if (!f.owner.compare_exchange_strong(nobody, BatchFile::kWorker)) return;
  // Stopped or held back meanwhile (the run's thread may have looked at the
  // file before it was claimed): it is converted at its turn.
  if (stopping() || holdBack_.load()) {
    f.record->Close();
    return;
  }
  AheadPacing pacing(*this, i, w);
  try {
    f.converted = ConvertToSpool(platform_, *f.record, pacing, settings_, FileOf(i));
  } catch (...) {
    f.converted = ConvertedFile{};
    f.error = std::current_exception();
  }
  if (f.record->givenUp()) f.converted = ConvertedFile{};
  f.record->Close();
}

FileResult Batch::ConvertAtTurn(std::size_t i) {
  if (!shared_) {
    OwnPacing pacing(platform_.threads);
    return Finish(i, ConvertToSpool(platform_, platform_.host, pacing, settings_, FileOf(i)));
  }
  TurnPacing pacing(*this);
  return Finish(i, ConvertToSpool(platform_, platform_.host, pacing, settings_, FileOf(i)));
}

}  // namespace

RunOutcome ConvertFiles(const RunPlatform& platform, const RunSettings& settings,
                        const std::vector<ConversionJob>& jobs) {
  RunHost& host = platform.host;
  const int count = static_cast<int>(jobs.size());
  host.RunStarting(count);
  std::vector<FileIdentity> inputs;
  for (const ConversionJob& job : jobs) {
    if (const auto id = platform.files.IdentityOf(job.wavPath.c_str())) inputs.push_back(*id);
  }
  auto nameOf = [&](const std::string& path) {
    return platform.outputName ? platform.outputName(path) : path;
  };
  // Each file's output and its name; a file is begun ahead of its turn only
  // where no file before it takes the same name (it is then refused at its
  // turn), and only under a name of the program's.
  std::vector<std::string> outputPaths;
  std::vector<std::string> names;
  std::vector<bool> early;
  std::set<std::string> begun;
  for (const ConversionJob& job : jobs) {
    outputPaths.push_back(job.auPath.empty() ? OutputPathFor(job.wavPath) : job.auPath);
    names.push_back(nameOf(outputPaths.back()));
    const bool converted = job.refusal == Refusal::kNone;
    early.push_back(count > 1 && converted && job.naming == Naming::kDerived &&
                    begun.count(names.back()) == 0);
    if (converted) begun.insert(names.back());
  }

  RunOutcome outcome;
  {
    Batch batch(platform, settings, jobs, outputPaths, early, inputs);
    // The names of the outputs of the files begun so far, and of those written.
    std::set<std::string> taken;
    for (int i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const ConversionJob& job = jobs[at];
      batch.BeginTurn(at);
      host.FileStarting(i + 1, count, job.wavPath);
      if (job.refusal != Refusal::kNone) {
        outcome.files.push_back(RefusedResult(job.wavPath, RunEnding::kLoadFailed, job.refusal));
      } else if (!taken.insert(names[at]).second) {
        batch.Skip(at);
        outcome.files.push_back(
            RefusedResult(job.wavPath, RunEnding::kRefused, Refusal::kSameOutput));
      } else {
        outcome.files.push_back(batch.Convert(at));
      }
      const FileResult& file = outcome.files.back();
      if (file.ending == RunEnding::kFinished) taken.insert(nameOf(file.written));
      if (file.refusal != Refusal::kNone) TellRefusal(host, file);
      if (file.ending == RunEnding::kAborted) break;  // the files after it are not written
    }
  }  // every file begun ahead and not saved is gone, its pending file too
  if (!outcome.files.empty()) {
    const RunEnding last = outcome.files.back().ending;
    const bool finished = outcome.AnyWritten() && !outcome.Aborted();
    outcome.ending = count == 1 ? last : finished ? RunEnding::kFinished : last;
  }
  host.RunFinished(outcome);
  return outcome;
}

}  // namespace tobrino
