// A SIGKILL at every step on files that the command takes, while it writes a
// new AU file, while it replaces one, and while it replaces one of several
// hard links, and while it saves au.ini (a new one, over an old one, over
// one of several hard links): afterwards the name holds the old file whole
// or the new file whole, never a part, the other names keep the old bytes,
// and the next run removes what the killed one left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/command_folder.h"
#include "tests/support/files.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

namespace fs = std::filesystem;

std::string Wav() {
  WavFields s;
  s.bits = 8;
  s.rate = 1000;
  std::string data(20000, '\0');  // 160 KB of AU file: several writes of it
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 37) & 0xFF);
  s.data = data;
  return MakeWav(s);
}

class Kills : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(folder_.Make("kill", TOBRINO_BINARY, {.bin = {}, .work = true}));
    root_ = folder_.root();
    WriteFile(folder_.ini(), "[Parameters]\nWarnOverWrite=0\nMessage=0\nConvertToMono=1\n");
    WriteFile(work() / "voice.wav", Wav());
    folder_.KeepUserSettingsInside();
    // What the AU file is when nothing goes wrong.
    ASSERT_EQ(RunWith("").exitCode, 0);
    fresh_ = ReadFile(work() / "voice.au");
    fs::remove(work() / "voice.au");
    ASSERT_GT(fresh_.size(), 100000u);
  }
  void TearDown() override { folder_.Remove(); }

  fs::path work() const { return folder_.work(); }

  std::vector<std::string> Command(const std::string& killAt) const {
    std::vector<std::string> command = {"/usr/bin/env", "LD_PRELOAD=" KILL_AT_LIBRARY,
                                        "TOBRINO_STEPS_TO=" + (root_ / "steps").string(),
                                        // A sanitizer's runtime need not come first here.
                                        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    if (!killAt.empty()) command.push_back("TOBRINO_KILL_AT=" + killAt);
    command.push_back(folder_.binary().string());
    return command;
  }

  Finished RunWith(const std::string& killAt) {
    std::vector<std::string> command = Command(killAt);
    command.push_back("voice.wav");
    return RunDetached(work().string(), command);
  }

  // Saves the settings on a terminal, the first box changed; the exit code
  // (-1 when killed).
  int SaveSettingsWith(const std::string& killAt) {
    TerminalSession t(root_.string(), Command(killAt));
    if (!t.WaitFor("] > ")) return t.Exit();
    t.Type("1\n");
    if (!t.WaitFor("] > ")) return t.Exit();
    t.Type("o\n");
    return t.Exit();
  }

  static std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> Names() const { return NamesIn(work()); }

  // Kills the saving of the settings at each of its steps in turn, from
  // `old` (none: empty) and `otherNames` linked to it, and checks what every
  // name holds afterwards; the next save removes what the killed one left.
  // Without an au.ini beside the command, it is the one in the user's
  // configuration folder.
  void KillSettingsAtEveryStep(const std::string& old, const std::vector<std::string>& otherNames) {
    const fs::path folder = old.empty() ? folder_.config() / "tobrino" : root_;
    const fs::path ini = folder / "au.ini";
    auto prepare = [&] {
      fs::remove(folder_.ini());
      fs::remove_all(folder_.config());
      for (const std::string& other : otherNames) fs::remove(folder / other);
      if (old.empty()) return;
      WriteFile(ini, old);
      for (const std::string& other : otherNames) fs::create_hard_link(ini, folder / other);
    };
    prepare();
    ASSERT_EQ(SaveSettingsWith(""), 0);
    const std::string saved = ReadFile(ini);
    ASSERT_NE(saved, old);
    const long steps = std::stol(ReadFile(root_ / "steps"));
    ASSERT_GE(steps, 2);
    const std::vector<std::string> expected = NamesIn(folder);
    for (long at = 1; at <= steps; ++at) {
      SCOPED_TRACE("killed at step " + std::to_string(at) + " of " + std::to_string(steps));
      prepare();
      EXPECT_EQ(SaveSettingsWith(std::to_string(at)), -1) << "the process was killed";
      if (old.empty()) {
        if (fs::exists(ini)) {
          EXPECT_EQ(ReadFile(ini), saved) << "a part of au.ini";
        }
      } else {
        const std::string now = ReadFile(ini);
        EXPECT_TRUE(now == old || now == saved) << "neither old nor new: " << now;
      }
      for (const std::string& other : otherNames) {
        EXPECT_EQ(ReadFile(folder / other), old) << other << " keeps the old bytes";
      }
      // Whatever the killed save left goes with the next one.
      if (!old.empty()) prepare();
      ASSERT_EQ(SaveSettingsWith(""), 0);
      EXPECT_EQ(NamesIn(folder), expected);
    }
  }

  // Kills the run at each of its steps in turn, from `prepare`d files, and
  // checks what every name holds afterwards.
  void KillAtEveryStep(const std::function<void()>& prepare, const std::string& old,
                       const std::vector<std::string>& otherNames) {
    prepare();
    ASSERT_EQ(RunWith("").exitCode, 0);
    const long steps = std::stol(ReadFile(root_ / "steps"));
    ASSERT_GE(steps, 3);
    for (long at = 1; at <= steps; ++at) {
      SCOPED_TRACE("killed at step " + std::to_string(at) + " of " + std::to_string(steps));
      fs::remove_all(work());
      fs::create_directories(work());
      WriteFile(work() / "voice.wav", Wav());
      prepare();
      const Finished f = RunWith(std::to_string(at));
      EXPECT_EQ(f.exitCode, -1) << "the process was killed";
      const bool there = fs::exists(work() / "voice.au");
      if (old.empty()) {
        if (there) {
          EXPECT_TRUE(ReadFile(work() / "voice.au") == fresh_) << "a part of the file";
        }
      } else {
        ASSERT_TRUE(there) << "the old file is gone";
        const std::string now = ReadFile(work() / "voice.au");
        EXPECT_TRUE(now == old || now == fresh_) << "neither old nor new: " << now.size();
      }
      for (const std::string& other : otherNames) {
        EXPECT_EQ(ReadFile(work() / other), old) << other << " keeps the old bytes";
      }
      // What the killed run left behind goes with the next run.
      ASSERT_EQ(RunWith("").exitCode, 0);
      EXPECT_TRUE(ReadFile(work() / "voice.au") == fresh_);
      std::vector<std::string> expected = {"voice.au", "voice.wav"};
      expected.insert(expected.end(), otherNames.begin(), otherNames.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(Names(), expected);
    }
  }

  CommandFolder folder_;
  fs::path root_;  // folder_'s root
  std::string fresh_;
};

TEST_F(Kills, ANewFileIsThereWholeOrNotAtAll) {
  KillAtEveryStep([] {}, "", {});
}

TEST_F(Kills, AReplacedFileIsTheOldOrTheNewOneWhole) {
  KillAtEveryStep([this] { WriteFile(work() / "voice.au", "the user's old file"); },
                  "the user's old file", {});
}

TEST_F(Kills, ANewSettingsFileIsThereWholeOrNotAtAll) {
  KillSettingsAtEveryStep("", {});
}

TEST_F(Kills, SavedSettingsAreTheOldOrTheNewOnesWhole) {
  KillSettingsAtEveryStep("[Parameters]\nWarnOverWrite=0\nMessage=0\nConvertToMono=1\n", {});
}

TEST_F(Kills, SettingsOfSeveralLinksAreTheOldOrTheNewOnesAndTheOtherNamesKeepTheOld) {
  KillSettingsAtEveryStep("[Parameters]\nWarnOverWrite=0\nMessage=0\nConvertToMono=1\n",
                          {"linked.ini"});
}

TEST_F(Kills, AFileOfSeveralLinksIsTheOldOrTheNewOneWhole) {
  KillAtEveryStep(
      [this] {
        WriteFile(work() / "voice.au", "the user's old file");
        fs::create_hard_link(work() / "voice.au", work() / "other.au");
      },
      "the user's old file", {"other.au"});
}

}  // namespace
}  // namespace tobrino::testing
