// Several files in one run of the terminal command: each converted as a run of
// that file alone converts it, in order; the exit code says whether all were.
#include <signal.h>

#include <chrono>
#include <thread>

#include "tests/native/cli_fixture.h"

namespace tobrino::testing {
namespace {

const std::string kA = Wav16(2, 44100, 4410);
const std::string kB = Wav16(1, 22050, 2205);
const std::string kD = Wav16(1, 11025, 1500);

class Batch : public Cli {
 protected:
  void SetUp() override {
    Cli::SetUp();
    WriteFile(work() / "a.wav", kA);
    WriteFile(work() / "b c.wav", kB);
    WriteFile(work() / "d.wav", kD);
  }
  // Waits (up to 30 s) until the file exists.
  bool WaitForFile(const fs::path& path) {
    for (int i = 0; i < 3000 && !fs::exists(path); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fs::exists(path);
  }
};

TEST_F(Batch, ConvertsEveryFileAndAnnouncesTheEndOnce) {
  Settings(0, 1, 1);
  const Finished f = Run({"a.wav", "b c.wav", "d.wav"});
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_EQ(f.err, "Tobrino: 変換が終了しました。\n");
  ExpectConverted("a.au", kA);
  ExpectConverted("b c.au", kB);
  ExpectConverted("d.au", kD);
}

TEST_F(Batch, ARefusedFileIsToldByNameAndTheRestAreConverted) {
  WriteFile(work() / "bad.wav", "not a wave file at all, but long enough for a header");
  const Finished f = Run({"a.wav", "missing.wav", "bad.wav", "d.wav"});
  EXPECT_EQ(f.exitCode, 1);
  // The not-found text begins with its path already.
  EXPECT_EQ(f.err,
            "Tobrino: missing.wav\nこのファイルが見つかりません\n"
            "Tobrino: bad.wav: ファイルがウェーブファイルでないか、壊れています。\n");
  ExpectConverted("a.au", kA);
  ExpectConverted("d.au", kD);
  EXPECT_EQ(Listing(),
            (std::vector<std::string>{"a.au", "a.wav", "b c.wav", "bad.wav", "d.au", "d.wav"}));
}

TEST_F(Batch, CancelAtOneFilesQuestionSkipsThatFileOnly) {
  Settings(1, 0, 1);
  WriteFile(work() / "b c.au", "the user's file");
  TerminalSession t(work().string(), Command({"a.wav", "b c.wav", "d.wav"}));
  ASSERT_TRUE(t.WaitFor("Tobrino: b c.wav: b c.au\r\nこのファイルはすでに存在します"));
  ASSERT_TRUE(t.WaitFor("[y/n/c] "));
  t.Type("c\n");
  EXPECT_EQ(t.Exit(), 0);  // the file kept at the user's request
  EXPECT_EQ(ReadFile(work() / "b c.au"), "the user's file");
  ExpectConverted("a.au", kA);
  ExpectConverted("d.au", kD);
}

TEST_F(Batch, YesToTheAbortQuestionInTheSecondFileStopsTheBatch) {
  WriteFile(work() / "slow.wav", SlowWav());
  const std::vector<std::string> command = Command({"a.wav", "slow.wav", "d.wav"});
  {  // Ctrl-C on the terminal, answered y.
    TerminalSession t(work().string(), command);
    // Once the first file is there its conversion is over: the question comes
    // in the second file.
    ASSERT_TRUE(WaitForFile(work() / "a.au"));
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor("Tobrino: slow.wav: 変換を中断しますか？ [y/n] "));
    t.Type("y\n");
    EXPECT_EQ(t.Exit(), 1);
    EXPECT_EQ(t.shown().find("d.wav"), std::string::npos);
  }
  ExpectConverted("a.au", kA);
  EXPECT_FALSE(fs::exists(work() / "slow.au"));
  EXPECT_FALSE(fs::exists(work() / "d.au"));

  fs::remove(work() / "a.au");
  {  // SIGTERM without a terminal: the question takes the answer Yes.
    const Finished f = RunDetached(work().string(), command, [&](pid_t pid) {
      if (WaitForFile(work() / "a.au")) kill(pid, SIGTERM);
    });
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_EQ(f.err, "Tobrino: slow.wav: 変換を中断しますか？ [y/n] \n");
  }
  ExpectConverted("a.au", kA);
  EXPECT_FALSE(fs::exists(work() / "slow.au"));
  EXPECT_FALSE(fs::exists(work() / "d.au"));
}

TEST_F(Batch, WithoutATerminalTheUnansweredFilesAreCounted) {
  Settings(1, 1, 1);
  WriteFile(work() / "a.au", "old a");
  WriteFile(work() / "d.au", "old d");
  const Finished f = Run({"a.wav", "b c.wav", "d.wav"});
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err,
            "Tobrino: a.wav: a.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] \n"
            "Tobrino: d.wav: d.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] \n"
            "Tobrino: 変換が終了しました。\n"
            "Tobrino: 2 個のファイルは、質問に答える端末がないため書きませんでした "
            "(-y で置き換え、-n で置き換えない)\n");
  EXPECT_EQ(ReadFile(work() / "a.au"), "old a");
  EXPECT_EQ(ReadFile(work() / "d.au"), "old d");
  ExpectConverted("b c.au", kB);
}

TEST_F(Batch, ExitCodeIsZeroOnlyWhenEveryFileWasWritten) {
  const struct {
    std::vector<std::string> files;
    int exitCode;
  } cases[] = {
      {{"a.wav", "d.wav"}, 0},
      {{"a.wav", "missing.wav"}, 1},
      {{"missing.wav", "a.wav"}, 1},
      {{"missing.wav", "gone.wav"}, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> command = {binary()};
    command.insert(command.end(), c.files.begin(), c.files.end());
    EXPECT_EQ(RunDetached(work().string(), command).exitCode, c.exitCode)
        << ::testing::PrintToString(c.files);
  }
}

}  // namespace
}  // namespace tobrino::testing
