// The record of a file converted ahead of its turn, told to the host in the
// order the conversion told it, while the conversion goes on or after it has
// ended; and the shares of processors and memory that the files of a batch
// take.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "conversion/intent_record.h"
#include "conversion/shared_processors.h"
#include "platform/threads.h"

namespace tobrino::testing {
namespace {

// A host that writes down what it is told; it answers that a stop is
// requested at the `stopAt`-th question (from 1), and agrees to stop.
class Told final : public RunHost {
 public:
  std::vector<std::string> lines;
  int stopAt = 0;

  void RunStarting(int count) override { lines.push_back("run " + std::to_string(count)); }
  void FileStarting(int index, int, const std::string&) override {
    lines.push_back("file " + std::to_string(index));
  }
  void FileRefused(const std::string& path, Refusal, const std::string&) override {
    lines.push_back("refused " + path);
  }
  void Progress(int percent) override { lines.push_back(std::to_string(percent) + "%"); }
  bool StopRequested() override {
    lines.push_back("stop?");
    return ++asked_ == stopAt;
  }
  bool ConfirmStop() override {
    lines.push_back("yes");
    return true;
  }
  ExistingFile AskAboutExisting(const std::string&) override { return ExistingFile::kReplace; }
  std::optional<std::string> ChooseOtherName(const std::string&) override { return {}; }
  void SaveFailed(const std::string& path, const SaveFailure&) override {
    lines.push_back("failed " + path);
  }
  void FileWritten(const std::string& path, bool) override { lines.push_back("written " + path); }
  void RunFinished(const RunOutcome&) override { lines.push_back("finished"); }

 private:
  int asked_ = 0;
};

// What a conversion tells, as the host's lines: "20%", "stop?", "written x".
void Tell(RunHost& host, const std::string& line) {
  if (line == "stop?") {
    host.StopRequested();
  } else if (line.back() == '%') {
    host.Progress(std::stoi(line));
  } else {
    host.FileWritten(line.substr(std::string("written ").size()), false);
  }
}

// The bar of a long file: 20 %, the question and the percent at each
// milestone, the question at the last frame, 80 %.
std::vector<std::string> Milestones(int count) {
  std::vector<std::string> lines = {"20%"};
  for (int m = 0; m < count; ++m) {
    lines.push_back("stop?");
    lines.push_back(std::to_string(20 + 60 * m / count) + "%");
  }
  lines.push_back("stop?");
  lines.push_back("80%");
  return lines;
}

const std::vector<std::vector<std::string>> kSequences = {
    {},
    {"20%"},
    {"stop?", "stop?", "stop?"},
    Milestones(3),
    Milestones(5000),
    {"1%", "1%", "1%", "stop?", "stop?", "2%", "stop?", "2%", "stop?", "3%", "3%"},
    {"20%", "stop?", "written a.au", "stop?", "written a.au", "written b.au", "80%"},
    {"stop?", "20%", "stop?", "20%", "stop?", "21%", "21%", "stop?", "stop?"},
};

// The sleep of the thread that reads the records.
Sleeper& Reader() {
  static Sleeper reader(SystemThreads().NewReadyCount());
  return reader;
}

std::unique_ptr<IntentRecord> NewRecord() {
  return std::make_unique<IntentRecord>(Reader());
}

TEST(IntentRecord, TellsWhatWasToldInOrderWhileItIsToldAndAfter) {
  for (const auto& sequence : kSequences) {
    for (const bool late : {false, true}) {
      const std::string what = std::to_string(sequence.size()) + (late ? ", after" : ", while");
      const std::unique_ptr<IntentRecord> record = NewRecord();
      auto convert = [&] {
        for (std::size_t i = 0; i < sequence.size(); ++i) {
          Tell(*record, sequence[i]);
          if (i % 7 == 0) std::this_thread::yield();
        }
        record->Close();
      };
      Told host;
      if (late) {
        convert();
        EXPECT_TRUE(record->TellTo(host)) << what;
      } else {
        std::thread conversion(convert);
        EXPECT_TRUE(record->TellTo(host)) << what;
        conversion.join();
      }
      EXPECT_EQ(host.lines, sequence) << what;
    }
  }
}

TEST(IntentRecord, TheUsersStopEndsTheTellingAtItsQuestion) {
  const std::vector<std::string> sequence = Milestones(40);
  for (const int stopAt : {1, 2, 17, 41}) {  // 41: at the last frame
    const std::unique_ptr<IntentRecord> record = NewRecord();
    std::thread conversion([&] {
      for (const std::string& line : sequence) Tell(*record, line);
      record->Close();
    });
    Told host;
    host.stopAt = stopAt;
    EXPECT_FALSE(record->TellTo(host)) << stopAt;
    conversion.join();
    // Everything up to the question asked for the stopAt-th time, then the
    // stop agreed.
    std::vector<std::string> expected;
    int questions = 0;
    for (const std::string& line : sequence) {
      expected.push_back(line);
      if (line == "stop?" && ++questions == stopAt) break;
    }
    expected.push_back("yes");
    EXPECT_EQ(host.lines, expected) << stopAt;
  }
}

TEST(IntentRecord, AFileGivenUpIsToldToStopAtItsNextQuestion) {
  const std::unique_ptr<IntentRecord> record = NewRecord();
  EXPECT_FALSE(record->StopRequested());
  record->GiveUp();
  EXPECT_TRUE(record->StopRequested());
  EXPECT_TRUE(record->ConfirmStop());
  record->Close();
  record->WaitUntilClosed();
}

TEST(SharedProcessors, AThreadTakesAProcessorAndItsMemoryOrWaits) {
  int given = 0;
  // Two processors and 10 KiB.
  SharedProcessors shared(2, 10 * 1024, [&] { ++given; });
  EXPECT_EQ(shared.Free(4096), 2);
  EXPECT_EQ(shared.Free(6 * 1024), 1);  // the memory of one only
  EXPECT_TRUE(shared.TryTake(4096));
  EXPECT_EQ(shared.Free(4096), 1);
  EXPECT_FALSE(shared.TryTake(8 * 1024));  // a processor, but not the memory
  EXPECT_TRUE(shared.TryTake(4096));
  EXPECT_EQ(shared.Free(1), 0);
  EXPECT_FALSE(shared.TryTake(1));  // memory, but no processor
  // The file at its turn takes its share whatever is free.
  shared.Take(4096);
  EXPECT_EQ(shared.Free(1), 0);
  shared.Give(4096);
  EXPECT_EQ(given, 1);  // a waiter hears of it
  EXPECT_EQ(shared.Free(1), 0);
  shared.Give(4096);
  shared.Give(4096);
  EXPECT_EQ(shared.Free(1024), 2);
  // A window larger than all the memory is never taken alongside others.
  EXPECT_FALSE(shared.TryTake(11 * 1024));
}

TEST(SharedProcessors, APassStartsTheHelpersWhoseSharesItTookAndGivesThemBack) {
  SystemThreads system;
  SharedProcessors shared(4, 1 << 20, {});
  shared.Take(1000);  // the pass's own thread
  ASSERT_TRUE(shared.TryTake(1000));
  ASSERT_TRUE(shared.TryTake(1000));
  std::atomic<int> ran{0};
  std::atomic<bool> release{false};
  {
    PassThreads threads(system, shared, 1000, 2);
    EXPECT_EQ(threads.Concurrency(), 1 + 2);
    std::vector<std::unique_ptr<WorkerThread>> helpers;
    for (int i = 0; i < 3; ++i) {
      std::unique_ptr<WorkerThread> helper = threads.Start([&] {
        ++ran;
        while (!release.load()) std::this_thread::yield();
      });
      if (helper) helpers.push_back(std::move(helper));
    }
    EXPECT_EQ(helpers.size(), 2u);  // no third without a share
    EXPECT_EQ(shared.Free(1000), 1);
    release.store(true);
    helpers.clear();  // their work has returned: their shares are back
    EXPECT_EQ(ran.load(), 2);
    EXPECT_EQ(shared.Free(1000), 3);
  }
  // A pass that starts fewer helpers than it took shares for gives the rest
  // back when it ends.
  ASSERT_TRUE(shared.TryTake(1000));
  ASSERT_TRUE(shared.TryTake(1000));
  { PassThreads threads(system, shared, 1000, 2); }
  EXPECT_EQ(shared.Free(1000), 3);
  shared.Give(1000);
  EXPECT_EQ(shared.Free(1000), 4);
}

}  // namespace
}  // namespace tobrino::testing
