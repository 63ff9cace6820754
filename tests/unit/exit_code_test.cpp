// How both programs end after a run: the exit code from what each file
// became.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/exit_code.h"
#include "tests/support/fake_platform.h"

namespace tobrino::testing {
namespace {

// Builds an outcome with one result per ending, in order. It holds only the files that got a
// result, so a run that ended early is shown by passing a larger file count separately.
RunOutcome Outcome(const std::vector<RunEnding>& endings) {
  RunOutcome outcome;
  for (const RunEnding ending : endings) {
    FileResult file;
    file.path = "x.wav";
    file.ending = ending;
    outcome.files.push_back(file);
  }
  return outcome;
}

// `count` is the number of files the run was given and may exceed the number of endings. In the
// last row both results are kFinished, yet 2 results for 3 files must give 1, so looking at the
// endings alone is not enough.
const struct {
  const char* what;
  std::vector<RunEnding> endings;
  std::size_t count;
  int exitCode;
} kCases[] = {
    {"one file written", {RunEnding::kFinished}, 1, 0},
    {"one file kept at the user's request", {RunEnding::kKept}, 1, 0},
    {"written and kept", {RunEnding::kFinished, RunEnding::kKept, RunEnding::kFinished}, 3, 0},
    {"refused", {RunEnding::kLoadFailed}, 1, 1},
    {"not convertible", {RunEnding::kRefused}, 1, 1},
    {"no name or no answer", {RunEnding::kCancelled}, 1, 1},
    {"stopped", {RunEnding::kAborted}, 1, 1},
    {"one of several refused", {RunEnding::kFinished, RunEnding::kLoadFailed}, 2, 1},
    // Stopped in the second of three: the third never ran.
    {"stopped before the last", {RunEnding::kFinished, RunEnding::kAborted}, 3, 1},
    {"fewer results than files", {RunEnding::kFinished, RunEnding::kFinished}, 3, 1},
};

TEST(RunExitCode, ZeroWhenEveryFileWasWrittenOrKeptElseOne) {
  for (const auto& c : kCases) {
    EXPECT_EQ(RunExitCode(Outcome(c.endings), c.count), c.exitCode) << c.what;
  }
}

TEST(RunExitCode, IsTheWindowsProgramsOnceItsRunHasFinished) {
  for (const auto& c : kCases) {
    // A new platform and host for each row, so no exit code carries over from the row before.
    FakePlatform platform;
    WindowsHost host(platform.Calls(), false, UserTexts());
    host.SetWindows(kProgressWindow, kProgressFrame);
    // The outcome carries no total, so the host gets the file count here, before RunFinished; the
    // rows with fewer results than files depend on it.
    host.RunStarting(static_cast<int>(c.count));
    host.RunFinished(Outcome(c.endings));
    EXPECT_EQ(host.exitCode(), c.exitCode) << c.what;
  }
}

}  // namespace
}  // namespace tobrino::testing
