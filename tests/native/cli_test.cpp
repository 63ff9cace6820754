// The terminal command on real files: each test copies the built binary into
// a folder of its own, with its own au.ini, and runs it as a user would.
#include "tests/native/cli_fixture.h"

namespace tobrino::testing {
namespace {

TEST_F(Cli, ConvertsBesideTheInputAndAnIndependentReaderAgrees) {
  const struct {
    const char* name;
    std::string wav;
    int mono;
    const char* channels;
    const char* samples;  // per channel
  } cases[] = {
      // 1 s of 44.1 kHz stereo, mixed: 8001 frames of one channel.
      {"mixed.wav", Wav16(2, 44100, 44100), 1, "1", "8001"},
      {"stereo.wav", Wav16(2, 44100, 44100), 0, "2", "8001"},
      {"slow.wav", Wav16(1, 5512, 2756), 1, "1", "4001"},
  };
  for (const auto& c : cases) {
    Settings(0, 0, c.mono);
    WriteFile(work() / c.name, c.wav);
    const Finished f = Run({c.name});
    EXPECT_EQ(f.exitCode, 0) << c.name;
    EXPECT_EQ(f.err, "") << c.name;
    const std::string au = fs::path(c.name).replace_extension(".au").string();
    const std::string bytes = ReadFile(work() / au);
    ASSERT_GE(bytes.size(), 24u) << c.name;
    EXPECT_EQ(bytes.substr(0, 4), ".snd");
    EXPECT_EQ(Soxi("-r", au), "8000") << c.name;
    EXPECT_EQ(Soxi("-c", au), c.channels) << c.name;
    EXPECT_EQ(Soxi("-s", au), c.samples) << c.name;
    EXPECT_EQ(Soxi("-e", au), "u-law") << c.name;
  }
}

TEST_F(Cli, AnnouncesTheEndWhenSet) {
  Settings(0, 1, 1);
  WriteFile(work() / "voice.wav", Wav16(1, 8000, 100));
  const Finished f = Run({"voice.wav"});
  EXPECT_EQ(f.exitCode, 0);
  EXPECT_EQ(f.err, "Tobrino: 変換が終了しました。\n");
}

TEST_F(Cli, RefusesBadInputAndLeavesNothing) {
  std::string rifx = Wav16(1, 8000, 10);
  rifx[3] = 'X';
  WavFields floating;
  floating.formatTag = 3;
  floating.data = Samples16({1, 2});
  WavFields wide;
  wide.bits = 24;
  wide.data = std::string(6, '\1');
  const struct {
    const char* name;
    std::optional<std::string> bytes;  // nullopt: no such file
    std::string message;
  } cases[] = {
      {"missing.wav", std::nullopt, "missing.wav\nこのファイルが見つかりません"},
      {"empty.wav", std::string(), "ファイルを読み込めません。"},
      {"rifx.wav", rifx, "ファイルがウェーブファイルでないか、壊れています。"},
      {"float.wav", MakeWav(floating), "サポートされていない形式です"},
      {"24bit.wav", MakeWav(wide), "サポートされていない形式です"},
  };
  for (const auto& c : cases) {
    if (c.bytes) WriteFile(work() / c.name, *c.bytes);
    const std::vector<std::string> before = Listing();
    const Finished f = Run({c.name});
    EXPECT_EQ(f.exitCode, 1) << c.name;
    EXPECT_EQ(f.err, "Tobrino: " + c.message + "\n") << c.name;
    EXPECT_EQ(Listing(), before) << c.name;
  }
}

TEST_F(Cli, WithoutATerminalAnExistingFileIsKept) {
  Settings(1, 1, 1);
  WriteFile(work() / "voice.wav", Wav16(1, 8000, 100));
  WriteFile(work() / "voice.au", "precious");
  const Finished f = Run({"voice.wav"});
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err,
            "Tobrino: voice.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] \n");
  EXPECT_EQ(ReadFile(work() / "voice.au"), "precious");
}

TEST_F(Cli, ArgumentsJoinIntoOnePath) {
  fs::create_directories(work() / "My Music");
  WriteFile(work() / "My Music" / "a b.wav", Wav16(1, 8000, 100));
  const Finished f = Run({"My", "Music/a", "b.wav"});
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_TRUE(fs::exists(work() / "My Music" / "a b.au"));
}

TEST_F(Cli, HelpAndVersion) {
  EXPECT_EQ(Output(binary() + " --version"), "Tobrino  1.07");
  EXPECT_NE(Output(binary() + " --help").find("tobrino WAVファイル"), std::string::npos);
}

TEST_F(Cli, TerminationWithoutATerminalStopsAndWritesNothing) {
  // Long enough to be still converting when the signal comes.
  WriteFile(work() / "slow.wav", SlowWav(200000));
  const Finished f = RunDetached(work().string(), Command({"slow.wav"}), [](pid_t pid) {
    usleep(200 * 1000);
    kill(pid, SIGTERM);
  });
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err, "Tobrino: 変換を中断しますか？ [y/n] \n");
  EXPECT_FALSE(fs::exists(work() / "slow.au"));
}

TEST_F(Cli, OverwriteAnsweredOnTheTerminal) {
  Settings(1, 0, 1);
  const std::string wav = Wav16(1, 8000, 100);
  WriteFile(work() / "voice.wav", wav);
  WriteFile(work() / "clean.wav", wav);
  ASSERT_EQ(Run({"clean.wav"}).exitCode, 0);
  const std::string clean = ReadFile(work() / "clean.au");

  {  // y replaces it; the progress line reaches 100 %.
    WriteFile(work() / "voice.au", "old");
    TerminalSession t(work().string(), Command({"voice.wav"}));
    ASSERT_TRUE(t.WaitFor("上書きしますか？ [y/n/c] "));
    t.Type("y\n");
    EXPECT_EQ(t.Exit(), 0);
    EXPECT_NE(t.shown().find("] 100%"), std::string::npos);
    EXPECT_EQ(ReadFile(work() / "voice.au"), clean);
  }
  {  // n opens the Save As prompt with the current name; a bare name gets ".au".
    WriteFile(work() / "voice.au", "old");
    TerminalSession t(work().string(), Command({"voice.wav"}));
    ASSERT_TRUE(t.WaitFor("[y/n/c] "));
    t.Type("n\n");
    ASSERT_TRUE(t.WaitFor("名前を付けて保存 [voice.au]: "));
    t.Type("other\n");
    EXPECT_EQ(t.Exit(), 0);
    EXPECT_EQ(ReadFile(work() / "voice.au"), "old");
    EXPECT_EQ(ReadFile(work() / "other.au"), clean);
  }
  {  // c writes nothing; Ctrl-C at the prompt does the same.
    for (const char* answer : {"c\n", "\x03"}) {
      WriteFile(work() / "voice.au", "old");
      TerminalSession t(work().string(), Command({"voice.wav"}));
      ASSERT_TRUE(t.WaitFor("[y/n/c] "));
      t.Type(answer);
      EXPECT_EQ(t.Exit(), 1);
      EXPECT_EQ(ReadFile(work() / "voice.au"), "old");
    }
  }
}

TEST_F(Cli, CtrlCAsksWhetherToStop) {
  WriteFile(work() / "slow.wav", SlowWav());
  {  // n: the conversion goes on and writes what an uninterrupted run writes.
    TerminalSession t(work().string(), Command({"slow.wav"}));
    ASSERT_TRUE(t.WaitFor("\r["));  // the bar at 20 %, before the conversion
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor("Tobrino: 変換を中断しますか？ [y/n] "));
    t.Type("n\n");
    EXPECT_EQ(t.Exit(), 0);
    const std::string interrupted = ReadFile(work() / "slow.au");
    fs::rename(work() / "slow.au", work() / "interrupted.au");
    ASSERT_EQ(Run({"slow.wav"}).exitCode, 0);
    EXPECT_TRUE(interrupted == ReadFile(work() / "slow.au"));
    fs::remove(work() / "slow.au");
    fs::remove(work() / "interrupted.au");
  }
  for (const char* answer : {"y\n", "\x03"}) {  // y, or Ctrl-C again: stop, nothing written
    TerminalSession t(work().string(), Command({"slow.wav"}));
    ASSERT_TRUE(t.WaitFor("\r["));
    t.Type("\x03");
    ASSERT_TRUE(t.WaitFor("[y/n] "));
    t.Type(answer);
    EXPECT_EQ(t.Exit(), 1);
    EXPECT_FALSE(fs::exists(work() / "slow.au"));
  }
}

}  // namespace
}  // namespace tobrino::testing

namespace tobrino::testing {
namespace {

// Replacing a file writes the new one beside it and renames it into place:
// the file keeps its permissions, a link keeps naming it, and no other file
// is left in the folder.
TEST_F(Cli, ReplacingKeepsPermissionsAndLinks) {
  Settings(0, 0, 1);
  WriteFile(work() / "voice.wav", Wav16(1, 8000, 100));
  WriteFile(work() / "voice.au", "old");
  fs::permissions(work() / "voice.au",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(Run({"voice.wav"}).exitCode, 0);
  EXPECT_EQ(fs::status(work() / "voice.au").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string first = ReadFile(work() / "voice.au");
  EXPECT_EQ(first.substr(0, 4), ".snd");

  fs::rename(work() / "voice.au", work() / "real.au");
  fs::create_symlink("real.au", work() / "voice.au");
  WriteFile(work() / "real.au", "old");
  ASSERT_EQ(Run({"voice.wav"}).exitCode, 0);
  EXPECT_TRUE(fs::is_symlink(work() / "voice.au"));
  EXPECT_EQ(ReadFile(work() / "real.au"), first);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"real.au", "voice.au", "voice.wav"}));
}

}  // namespace
}  // namespace tobrino::testing
