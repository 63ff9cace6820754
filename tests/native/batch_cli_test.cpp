// Several files in one run of the terminal command: each converted as a run of
// that file alone converts it, in order; the exit code says whether all were.
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <thread>
#include <utility>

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

// Everything a run left in the work folder: each file's name and bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = e.path().lexically_relative(folder).string();
    contents[name] = e.is_regular_file() ? ReadFile(e.path()) : "(" + name + ")";
  }
  return contents;
}

TEST_F(Batch, OnEveryCpuABatchTellsWhatItTellsOnOne) {
  // Files of every kind a batch meets, on no terminal: written, refused, an
  // AU file there already (no one to answer), two outputs of the same name,
  // a FIFO read as it comes.
  Settings(1, 1, 1);
  const std::string bad = "not a wave file at all, but long enough for a header";
  auto setUp = [&] {
    fs::remove_all(work());
    fs::create_directories(work() / "sub");
    const std::map<std::string, std::string> files = {
        {"a.wav", kA},     {"b c.wav", kB},   {"bad.wav", bad}, {"d.wav", kD},
        {"e.wav", kB},     {"e.au", "old e"}, {"f.wav", kA},    {"g.wav", SlowWav(3000)},
        {"sub/a.wav", kD}, {"h.wav", kD},     {"i.wav", kA},
    };
    for (const auto& [name, bytes] : files) WriteFile(work() / name, bytes);
    ASSERT_EQ(mkfifo((work() / "fifo").c_str(), 0600), 0);
  };
  const std::vector<std::string> command =
      Command({"-o", "out/", "a.wav", "b c.wav", "missing.wav", "bad.wav", "d.wav", "e.wav", "fifo",
               "f.wav", "g.wav", "sub/a.wav", "h.wav", "i.wav"});
  auto run = [&](bool oneCpu) {
    setUp();
    // out/e.au is there already: the question about it finds no terminal.
    fs::create_directories(work() / "out");
    WriteFile(work() / "out" / "e.au", "old e");
    // The FIFO's writer, for as long as 30 s until the run opens it.
    std::thread writer([&] {
      int fd = -1;
      for (int i = 0; i < 3000 && fd < 0; ++i) {
        fd = open((work() / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (fd < 0) return;
      fcntl(fd, F_SETFL, 0);
      for (std::size_t at = 0; at < kD.size();) {
        const ssize_t n = write(fd, kD.data() + at, kD.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      close(fd);
    });
    auto pin = [](void*) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(sched_getcpu(), &one);
      sched_setaffinity(0, sizeof one, &one);
    };
    const Finished f = RunDetached(
        work().string(), command, [](pid_t) {}, oneCpu ? +pin : nullptr, nullptr);
    writer.join();
    return std::make_pair(f, Contents(work()));
  };
  const auto [alone, left] = run(true);
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_EQ(alone.err,
            "Tobrino: missing.wav\nこのファイルが見つかりません\n"
            "Tobrino: bad.wav: ファイルがウェーブファイルでないか、壊れています。\n"
            "Tobrino: e.wav: out/e.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] \n"
            "Tobrino: sub/a.wav\n前のファイルと同じ名前のAUファイルになるため、変換しません。\n"
            "Tobrino: 変換が終了しました。\n"
            "Tobrino: 1 個のファイルは、質問に答える端末がないため書きませんでした "
            "(-y で置き換え、-n で置き換えない)\n");
  EXPECT_EQ(left.at("out/e.au"), "old e");
  EXPECT_TRUE(left.at("out/a.au") == Alone(kA));
  EXPECT_TRUE(left.at("out/fifo.au") == Alone(kD));
  EXPECT_TRUE(left.at("out/g.au") == Alone(SlowWav(3000)));
  EXPECT_EQ(left.count("out/sub"), 0u);
  for (int i = 0; i < 4; ++i) {
    const auto [side, there] = run(false);
    EXPECT_EQ(side.exitCode, alone.exitCode) << i;
    EXPECT_EQ(side.err, alone.err) << i;
    EXPECT_TRUE(there == left) << i << ": the files differ";
    EXPECT_TRUE(PendingIn(work() / "out").empty()) << i;
  }
}

TEST_F(Batch, AQuestionWaitsForTheFilesBeforeItWhileTheRestAreConvertedAhead) {
  Settings(1, 0, 1);
  for (const char* name : {"e.wav", "f.wav", "g.wav", "h.wav"}) WriteFile(work() / name, kA);
  WriteFile(work() / "d.au", "old d");
  WriteFile(work() / "g.au", "old g");
  TerminalSession t(work().string(),
                    Command({"a.wav", "b c.wav", "d.wav", "e.wav", "f.wav", "g.wav", "h.wav"}));
  ASSERT_TRUE(t.WaitFor("Tobrino: d.wav: d.au\r\nこのファイルはすでに存在します"));
  ASSERT_TRUE(t.WaitFor("[y/n/c] "));
  // The files before it are written; after it, nothing has its name yet,
  // though the next ones are converted meanwhile, each into a pending file
  // beside d.wav's own.
  bool ahead = false;
  for (int i = 0; i < 1000 && !ahead; ++i) {
    ahead = PendingIn(work()).size() >= 2;
    if (!ahead) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(ahead);
  ExpectConverted("a.au", kA);
  ExpectConverted("b c.au", kB);
  for (const char* au : {"e.au", "f.au", "h.au"}) EXPECT_FALSE(fs::exists(work() / au)) << au;
  EXPECT_EQ(ReadFile(work() / "g.au"), "old g");
  t.Type("y\n");
  ASSERT_TRUE(t.WaitFor("Tobrino: g.wav: g.au\r\nこのファイルはすでに存在します"));
  ASSERT_TRUE(t.WaitFor("[y/n/c] "));
  ExpectConverted("d.au", kD);
  ExpectConverted("f.au", kA);
  EXPECT_FALSE(fs::exists(work() / "h.au"));
  t.Type("c\n");
  EXPECT_EQ(t.Exit(), 0);
  EXPECT_EQ(ReadFile(work() / "g.au"), "old g");
  ExpectConverted("h.au", kA);
  EXPECT_TRUE(PendingIn(work()).empty());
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
