#include "conversion/intent_record.h"

#include <utility>

namespace tobrino {

IntentRecord::IntentRecord(Sleeper& reader) : reader_(reader), first_(std::make_unique<Block>()) {
  lastBlock_ = first_.get();
  readBlock_ = first_.get();
}

IntentRecord::~IntentRecord() {
  // One block after another, not down a chain of destructors.
  std::unique_ptr<Block> block = std::move(first_);
  while (block) block = std::move(block->next);
}

IntentRecord::Entry& IntentRecord::NewEntry() {
  if (used_ == kEntriesPerBlock) {
    lastBlock_->next = std::make_unique<Block>();
    lastBlock_ = lastBlock_->next.get();
    used_ = 0;
  }
  return lastBlock_->entries[used_++];
}

void IntentRecord::Add(Intent intent, std::function<void(RunHost&)> other) {
  // Everything an entry holds is written before the total that tells the
  // run's thread of it.
  auto told = [this] {
    total_.store(total_.load(std::memory_order_relaxed) + 1);
    if (watched_.load()) reader_.Wake();
  };
  if (intent.kind != Kind::kOther && last_ != nullptr && last_->first.kind != Kind::kOther) {
    Entry& e = *last_;
    const int length = e.length.load(std::memory_order_relaxed);
    const std::int64_t count = e.count.load(std::memory_order_relaxed);
    if (length == 1 && count == 1 && !(intent == e.first)) {
      // The second of a pair: the run's thread has told at most the first,
      // which stays where it is.
      e.second = intent;
      e.length.store(2, std::memory_order_release);
      e.count.store(2, std::memory_order_release);
      told();
      return;
    }
    if (intent == (length == 2 && count % 2 == 1 ? e.second : e.first)) {
      e.count.store(count + 1, std::memory_order_release);
      told();
      return;
    }
  }
  Entry& e = NewEntry();
  e.first = intent;
  e.other = std::move(other);
  e.count.store(1, std::memory_order_release);
  last_ = &e;
  told();
}

void IntentRecord::Progress(int percent) {
  Add(Intent{Kind::kProgress, percent});
}

bool IntentRecord::StopRequested() {
  Add(Intent{Kind::kStopAsked, 0});
  return givenUp();
}

void IntentRecord::RunStarting(int count) {
  Add(Intent{}, [count](RunHost& host) { host.RunStarting(count); });
}

void IntentRecord::FileStarting(int index, int count, const std::string& wavPath) {
  Add(Intent{}, [=](RunHost& host) { host.FileStarting(index, count, wavPath); });
}

void IntentRecord::FileRefused(const std::string& wavPath, Refusal why, const std::string& reason) {
  Add(Intent{}, [=](RunHost& host) { host.FileRefused(wavPath, why, reason); });
}

void IntentRecord::SaveFailed(const std::string& auPath, const SaveFailure& why) {
  Add(Intent{}, [=](RunHost& host) { host.SaveFailed(auPath, why); });
}

void IntentRecord::FileWritten(const std::string& auPath, bool otherLinksKept) {
  Add(Intent{}, [=](RunHost& host) { host.FileWritten(auPath, otherLinksKept); });
}

void IntentRecord::RunFinished(const RunOutcome& outcome) {
  Add(Intent{}, [=](RunHost& host) { host.RunFinished(outcome); });
}

void IntentRecord::Close() {
  // The record may be gone as soon as it is closed.
  Sleeper& reader = reader_;
  closed_.store(true);
  reader.Wake();
}

bool IntentRecord::Tell(RunHost& host, const Entry& entry, std::int64_t at) {
  const bool second = entry.length.load(std::memory_order_acquire) == 2 && at % 2 == 1;
  const Intent& intent = second ? entry.second : entry.first;
  switch (intent.kind) {
    case Kind::kProgress:
      host.Progress(intent.percent);
      return true;
    case Kind::kStopAsked:
      return !(host.StopRequested() && host.ConfirmStop());
    case Kind::kOther:
      entry.other(host);
      return true;
  }
  return true;
}

bool IntentRecord::TellTo(RunHost& host) {
  for (;;) {
    const std::int64_t available = total_.load(std::memory_order_acquire);
    while (read_ < available) {
      const Entry* e = &readBlock_->entries[readEntry_];
      // Every intent of the entry counted before `available` is visible: if
      // the next one is not among them, it is in the next entry.
      if (readInEntry_ == e->count.load(std::memory_order_acquire)) {
        if (++readEntry_ == kEntriesPerBlock) {
          readBlock_ = readBlock_->next.get();
          readEntry_ = 0;
        }
        readInEntry_ = 0;
        e = &readBlock_->entries[readEntry_];
      }
      if (!Tell(host, *e, readInEntry_)) return false;
      ++readInEntry_;
      ++read_;
    }
    // Closed after the last intent: once closed is seen, so is every intent.
    if (closed_.load() && read_ == total_.load()) return true;
    watched_.store(true);
    reader_.WaitUntil([&] { return total_.load() > read_ || closed_.load(); });
    watched_.store(false);
  }
}

void IntentRecord::WaitUntilClosed() {
  reader_.WaitUntil([&] { return closed_.load(); });
}

}  // namespace tobrino
