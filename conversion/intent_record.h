// The intents of a file converted ahead of its turn. The conversion tells
// them to the record, on whichever thread it runs; when the file's turn
// comes, the run's thread tells them to the host in the same order, as the
// conversion would have told them then, and goes on with the rest as they
// come. The one question a conversion asks, whether to stop, is asked of the
// host in its place in the order; the conversion itself goes on meanwhile,
// and is given up when the user stops.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "conversion/host.h"
#include "conversion/sleeper.h"

namespace tobrino {

class IntentRecord final : public RunHost {
 public:
  // `reader`: the run's thread, woken where it waits for the record.
  explicit IntentRecord(Sleeper& reader);
  ~IntentRecord() override;
  IntentRecord(const IntentRecord&) = delete;
  IntentRecord& operator=(const IntentRecord&) = delete;

  // The conversion's side. StopRequested is kept in its place and answered
  // true only once the file has been given up; ConfirmStop then agrees.
  void Progress(int percent) override;
  bool StopRequested() override;
  bool ConfirmStop() override { return true; }
  // A conversion tells nothing else; should it, each is kept in its place.
  void RunStarting(int count) override;
  void FileStarting(int index, int count, const std::string& wavPath) override;
  void FileRefused(const std::string& wavPath, Refusal why, const std::string& reason) override;
  void SaveFailed(const std::string& auPath, const SaveFailure& why) override;
  void FileWritten(const std::string& auPath, bool otherLinksKept) override;
  void RunFinished(const RunOutcome& outcome) override;
  // The questions of saving belong to the file's turn alone: a conversion
  // never asks them, and the answer here is that there was none.
  ExistingFile AskAboutExisting(const std::string&) override { return ExistingFile::kNoAnswer; }
  std::optional<std::string> ChooseOtherName(const std::string&) override { return std::nullopt; }

  // The conversion has ended: nothing more is told, and the conversion
  // touches the record no more.
  void Close();
  // The file is given up: the conversion stops at its next question.
  void GiveUp() { givenUp_.store(true, std::memory_order_relaxed); }
  bool givenUp() const { return givenUp_.load(std::memory_order_relaxed); }

  // The run's side: tells `host` everything in order, waiting for what is
  // still to come until Close. False as soon as the user chose to stop.
  bool TellTo(RunHost& host);
  // Returns once the conversion has ended.
  void WaitUntilClosed();

 private:
  enum class Kind : std::uint8_t { kProgress, kStopAsked, kOther };
  struct Intent {
    Kind kind = Kind::kOther;
    int percent = 0;
    bool operator==(const Intent&) const = default;
  };
  // A run of intents: `first` alone, or `first` and `second` in turn,
  // `count` of them in all. The bar's milestones come as a few such runs:
  // the same percent and the question after it, over and over.
  struct Entry {
    Intent first;
    Intent second;
    std::atomic<int> length{1};  // of the repeated pattern: 1 or 2
    std::atomic<std::int64_t> count{0};
    std::function<void(RunHost&)> other;  // kOther
  };
  static constexpr std::size_t kEntriesPerBlock = 32;
  struct Block {
    std::array<Entry, kEntriesPerBlock> entries;
    std::unique_ptr<Block> next;
  };

  void Add(Intent intent, std::function<void(RunHost&)> other = {});
  Entry& NewEntry();
  // Tells intent number `at` of `entry` (from 0); false when the user stopped.
  static bool Tell(RunHost& host, const Entry& entry, std::int64_t at);

  Sleeper& reader_;
  std::atomic<bool> watched_{false};  // the run's thread waits for this record
  std::atomic<bool> givenUp_{false};
  std::atomic<bool> closed_{false};
  std::atomic<std::int64_t> total_{0};  // intents told to the record so far
  std::unique_ptr<Block> first_;
  // The conversion's side: where the next entry goes, and the last one.
  Block* lastBlock_ = nullptr;
  std::size_t used_ = 0;
  Entry* last_ = nullptr;
  // The run's side: the entry it is at and how many of its intents it told.
  Block* readBlock_ = nullptr;
  std::size_t readEntry_ = 0;
  std::int64_t readInEntry_ = 0;
  std::int64_t read_ = 0;
};

}  // namespace tobrino
