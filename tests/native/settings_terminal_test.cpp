// `tobrino` without arguments, run for real: on a pseudo-terminal it edits
// au.ini; without a terminal it prints the settings. Each test copies the
// built binary into a folder of its own, beside its own au.ini.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/command_folder.h"
#include "tests/support/expected_texts.h"
#include "tests/support/files.h"
#include "tests/support/locale_environment.h"

namespace {

namespace fs = std::filesystem;

using tobrino::testing::ReadFile;
using tobrino::testing::WriteFile;

int ExitCode(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class SettingsTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(folder_.Make("settings", TOBRINO_BINARY, {}));
    root_ = folder_.root();
    folder_.KeepUserSettingsInside();
    // Japanese unless a test chooses otherwise.
    tobrino::testing::SetLocaleEnvironment(tobrino::testing::kJapaneseLocale);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    folder_.Remove();
  }

  fs::path binary() const { return folder_.binary(); }
  fs::path ini() const { return folder_.ini(); }
  fs::path userIni() const { return folder_.config() / "tobrino" / "au.ini"; }

  // Starts the binary with no arguments on a new pseudo-terminal.
  pid_t StartOnTerminal() {
    const pid_t pid = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid == 0) {
      const std::string path = binary().string();
      ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }

  // Reads the terminal's output until `marker` appears after what an earlier
  // call found; false when the program's side closed first.
  bool ReadUntil(const std::string& marker) {
    for (;;) {
      const std::size_t found = output_.find(marker, seen_);
      if (found != std::string::npos) {
        seen_ = found + marker.size();
        return true;
      }
      char buffer[512];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // EIO once the program has ended
      output_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  // Reads until the program's side is closed.
  void ReadToEnd() {
    while (ReadUntil("\x01never\x02")) {
    }
  }

  void Type(const std::string& line) {
    const std::string bytes = line + "\n";
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  tobrino::testing::CommandFolder folder_;
  fs::path root_;  // folder_'s root
  int master_ = -1;
  std::string output_;
  std::size_t seen_ = 0;
};

constexpr char kPromptApplyOff[] = "[1 2 3 v o c] > ";
constexpr char kPromptApplyOn[] = "[1 2 3 v o c a] > ";

TEST_F(SettingsTerminal, TogglesAppliesShowsTheVersionAndCancels) {
  const std::string before =
      "; keep "
      "me\r\n[Parameters]\r\nWarnOverWrite=0\r\nMessage=1\r\nConvertToMono=0\r\n\r\n[Other]\r\nx="
      "y\r\n";
  WriteFile(ini(), before);
  const pid_t pid = StartOnTerminal();
  ASSERT_GT(pid, 0);

  ASSERT_TRUE(ReadUntil("  1 [ ] 上書き確認する"));
  ASSERT_TRUE(ReadUntil("  2 [x] 終了時にメッセージを出す"));
  ASSERT_TRUE(ReadUntil("  3 [ ] モノラルに変換する"));
  ASSERT_TRUE(ReadUntil("-  (更新)"));
  ASSERT_TRUE(ReadUntil(kPromptApplyOff));

  Type("1");
  ASSERT_TRUE(ReadUntil("  1 [x] 上書き確認する"));
  ASSERT_TRUE(ReadUntil("a  更新"));
  ASSERT_TRUE(ReadUntil(kPromptApplyOn));

  Type("a");
  ASSERT_TRUE(ReadUntil("-  (更新)"));
  ASSERT_TRUE(ReadUntil(kPromptApplyOff));
  // Apply has written all three keys; the other lines are as they were.
  EXPECT_EQ(ReadFile(ini()),
            "; keep me\r\n[Parameters]\r\nWarnOverWrite=1\r\nMessage=1\r\nConvertToMono=0\r\n"
            "\r\n[Other]\r\nx=y\r\n");

  Type("v");
  ASSERT_TRUE(ReadUntil("Tobrino  1.07"));
  ASSERT_TRUE(ReadUntil("wav->au変換ソフトウェア"));
  ASSERT_TRUE(ReadUntil("[o] > "));
  Type("");
  ASSERT_TRUE(ReadUntil(kPromptApplyOff));

  Type("3");
  ASSERT_TRUE(ReadUntil("  3 [x] モノラルに変換する"));
  ASSERT_TRUE(ReadUntil(kPromptApplyOn));
  Type("c");
  ReadToEnd();
  EXPECT_EQ(ExitCode(pid), 0);
  // Cancel wrote nothing: the file holds what Apply wrote.
  EXPECT_EQ(ReadFile(ini()),
            "; keep me\r\n[Parameters]\r\nWarnOverWrite=1\r\nMessage=1\r\nConvertToMono=0\r\n"
            "\r\n[Other]\r\nx=y\r\n");
}

TEST_F(SettingsTerminal, OkWithoutAuIniCreatesItWithTheThreeKeys) {
  // None beside the binary: the file is the user's own, in folders that OK
  // makes, and the screen says so first.
  const pid_t pid = StartOnTerminal();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(ReadUntil("Tobrino: 設定ファイル: " + userIni().string() + "\r\n"));
  ASSERT_TRUE(ReadUntil(kPromptApplyOff));
  Type("o");
  ReadToEnd();
  EXPECT_EQ(ExitCode(pid), 0);
  // The boxes showed what the conversion goes by without a file: all on.
  EXPECT_EQ(ReadFile(userIni()), "[Parameters]\nWarnOverWrite=1\nMessage=1\nConvertToMono=1\n");
  EXPECT_EQ(fs::status(userIni().parent_path()).permissions(), fs::perms::owner_all);
  // Nothing else was left in either folder.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_)) ++entries;
  EXPECT_EQ(entries, 2);  // the binary and the configuration folder
  EXPECT_FALSE(fs::exists(ini()));
  entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(userIni().parent_path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(SettingsTerminal, AnAuIniBesideTheBinaryIsTheOneEdited) {
  WriteFile(ini(), "[Parameters]\r\nMessage=1\r\n");
  const pid_t pid = StartOnTerminal();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(ReadUntil("Tobrino: 設定ファイル: " + ini().string() + "\r\n"));
  ASSERT_TRUE(ReadUntil(kPromptApplyOff));
  Type("o");
  ReadToEnd();
  EXPECT_EQ(ExitCode(pid), 0);
  // OK without a change writes what the conversion went by: the missing keys on.
  EXPECT_EQ(ReadFile(ini()), "[Parameters]\r\nMessage=1\r\nWarnOverWrite=1\r\nConvertToMono=1\r\n");
  EXPECT_FALSE(fs::exists(root_ / "config"));
}

TEST_F(SettingsTerminal, TheEndOfInputSavesNothing) {
  const pid_t pid = StartOnTerminal();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(ReadUntil(kPromptApplyOff));
  Type("2");
  ASSERT_TRUE(ReadUntil(kPromptApplyOn));
  // Ctrl-D at the start of a line: the end of input, as the close box.
  ASSERT_EQ(::write(master_, "\x04", 1), 1);
  ReadToEnd();
  EXPECT_EQ(ExitCode(pid), 0);
  EXPECT_FALSE(fs::exists(ini()));
  EXPECT_FALSE(fs::exists(root_ / "config"));
}

TEST_F(SettingsTerminal, AFailedWriteIsToldAndOkDoesNotEnd) {
  // A folder in au.ini's place cannot be written, not even by root.
  fs::create_directory(ini());
  const std::string told = "Tobrino: " + ini().string() + "\r\nこのファイルにアクセスできません。";
  const pid_t pid = StartOnTerminal();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(ReadUntil(kPromptApplyOff));
  Type("1");
  ASSERT_TRUE(ReadUntil(kPromptApplyOn));
  Type("a");
  ASSERT_TRUE(ReadUntil(told));
  ASSERT_TRUE(ReadUntil(kPromptApplyOn));  // Apply stays enabled
  Type("o");
  ASSERT_TRUE(ReadUntil(told));
  ASSERT_TRUE(ReadUntil(kPromptApplyOn));  // still open
  Type("c");
  ReadToEnd();
  EXPECT_EQ(ExitCode(pid), 0);
  EXPECT_TRUE(fs::is_directory(ini()));
  EXPECT_TRUE(fs::is_empty(ini()));
}

// The screen in the user's language: its labels, the version view and a
// failed write.
TEST_F(SettingsTerminal, TheScreenSpeaksTheUsersLanguage) {
  namespace expected = tobrino::expected;
  using tobrino::testing::LocaleEnvironment;
  const struct {
    LocaleEnvironment locale;
    bool japanese;
  } cases[] = {
      {{.lang = "C"}, false},
      {{.lang = "en_US.UTF-8"}, false},
      {{.lang = "ja_JP.UTF-8"}, true},
      {{.lcAll = "ja_JP.UTF-8", .lang = "C"}, true},
      {{.lcAll = "C", .lang = "ja_JP.UTF-8"}, false},
  };
  // A folder in its place: every write fails, and the boxes show what the
  // conversion would take, all on.
  fs::create_directory(ini());
  for (const auto& c : cases) {
    const std::string what = tobrino::testing::Describe(c.locale);
    tobrino::testing::SetLocaleEnvironment(c.locale);
    auto say = [&c](const char* japanese, const char* english) {
      return std::string(c.japanese ? japanese : english);
    };
    if (master_ >= 0) ::close(master_);
    output_.clear();
    seen_ = 0;
    const pid_t pid = StartOnTerminal();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(
        ReadUntil("Tobrino: " + say(expected::kSettingsFileIs, expected::english::kSettingsFileIs) +
                  ini().string() + "\r\n"))
        << what << ":\n"
        << output_;
    ASSERT_TRUE(ReadUntil("  1 [x] " +
                          say(expected::kWarnOverWriteBox, expected::english::kWarnOverWriteBox)))
        << what;
    ASSERT_TRUE(ReadUntil("  2 [x] " + say(expected::kMessageBox, expected::english::kMessageBox)))
        << what;
    ASSERT_TRUE(ReadUntil("  3 [x] " +
                          say(expected::kConvertToMonoBox, expected::english::kConvertToMonoBox)))
        << what;
    ASSERT_TRUE(ReadUntil("v  " + say(expected::kVersionButton, expected::english::kVersionButton)))
        << what;
    ASSERT_TRUE(
        ReadUntil("o  OK     c  " + say(expected::kCancelButton, expected::english::kCancelButton) +
                  "     -  (" + say(expected::kApplyButton, expected::english::kApplyButton) + ")"))
        << what;
    ASSERT_TRUE(ReadUntil(kPromptApplyOff)) << what;
    Type("v");
    ASSERT_TRUE(ReadUntil(say(expected::kDescription, expected::english::kDescription))) << what;
    ASSERT_TRUE(ReadUntil(say(expected::kAuthorNotice, expected::english::kAuthorNotice))) << what;
    ASSERT_TRUE(ReadUntil("[o] > ")) << what;
    Type("");
    ASSERT_TRUE(ReadUntil(kPromptApplyOff)) << what;
    Type("o");
    ASSERT_TRUE(ReadUntil("Tobrino: " + ini().string() + "\r\n" +
                          say(expected::kAccessSuffix, expected::english::kAccessSuffix).substr(1)))
        << what;
    ASSERT_TRUE(ReadUntil(kPromptApplyOff)) << what;
    Type("c");
    ReadToEnd();
    EXPECT_EQ(ExitCode(pid), 0) << what;
  }
}

TEST_F(SettingsTerminal, ALocaleThatIsNotUtf8GetsTheScreenInItsOwnEncoding) {
  namespace expected = tobrino::expected;
  using tobrino::testing::InCodeSet;
  tobrino::testing::SetLocaleEnvironment({.lang = "ja_JP.eucJP"});
  const pid_t pid = StartOnTerminal();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(ReadUntil("Tobrino: " + InCodeSet(expected::kSettingsFileIs, "EUC-JP"))) << output_;
  ASSERT_TRUE(ReadUntil("  1 [x] " + InCodeSet(expected::kWarnOverWriteBox, "EUC-JP"))) << output_;
  ASSERT_TRUE(ReadUntil(kPromptApplyOff));
  Type("v");
  ASSERT_TRUE(ReadUntil(InCodeSet(expected::kDescription, "EUC-JP"))) << output_;
  ASSERT_TRUE(ReadUntil("[o] > "));
  Type("");
  ASSERT_TRUE(ReadUntil(kPromptApplyOff));
  Type("c");
  ReadToEnd();
  EXPECT_EQ(ExitCode(pid), 0);
  // Nothing of it in UTF-8.
  EXPECT_EQ(output_.find(expected::kWarnOverWriteBox), std::string::npos);
}

TEST_F(SettingsTerminal, WithoutATerminalItPrintsTheValues) {
  WriteFile(ini(), "[Parameters]\r\nWarnOverWrite=2\r\nMessage=-1\r\nConvertToMono=abc\r\n");
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int none = ::open("/dev/null", O_RDONLY);
    ::dup2(none, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    const std::string path = binary().string();
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string printed;
  char buffer[256];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    printed.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  EXPECT_EQ(ExitCode(pid), 0);
  EXPECT_EQ(printed, "WarnOverWrite=1\nMessage=0\nConvertToMono=0\n");
}

}  // namespace
