// The frame of the tests of the terminal command on real files: each test
// copies the built binary into a folder of its own, with its own au.ini, and
// runs it as a user would.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system_reason.h"
#include "tests/support/child_process.h"
#include "tests/support/command_folder.h"
#include "tests/support/expected_texts.h"
#include "tests/support/files.h"
#include "tests/support/locale_environment.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {

namespace fs = std::filesystem;

// The message of a file that cannot be accessed, with the system's reason
// for `error`.
inline std::string Access(int error) {
  return std::string(expected::kAccessSuffix) + " (" +
         SystemReason(static_cast<SystemError>(error)) + ")";
}

// The output of a command line, or "" when it cannot run.
inline std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char b[256];
    while (fgets(b, sizeof b, p)) out += b;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

inline std::string Wav16(std::uint16_t channels, std::uint32_t rate, std::size_t frames) {
  WavFields s;
  s.channels = channels;
  s.rate = rate;
  std::vector<std::int16_t> v(frames * channels);
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<std::int16_t>((i * 7919) % 60000 - 30000);
  s.data = Samples16(v);
  return MakeWav(s);
}

// Slow to convert by nature: at 1 Hz every input frame gives 8000 outputs.
inline std::string SlowWav(std::size_t frames = 20000) {
  WavFields s;
  s.rate = 1;
  s.bits = 8;
  std::string data(frames, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 37);
  s.data = data;
  return MakeWav(s);
}

// 8-bit mono at 8000 Hz whose header leaves its sizes open, as a recorder
// writing to a pipe leaves them: a stream read to its end.
inline std::string OpenEndedHeader() {
  WavFields s;
  s.bits = 8;
  s.dataSize = 0xFFFFFFFF;
  return MakeWav(s);
}

// A run of the command whose standard input the test writes as it goes (a
// slow stream), its standard error collected, its standard output `out`
// (/dev/null when below 0).
class FedRun {
 public:
  FedRun(const std::string& dir, const std::vector<std::string>& args, int out = -1) {
    int in[2], err[2];
    if (pipe(in) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (chdir(dir.c_str()) != 0) _exit(126);
      dup2(in[0], 0);
      dup2(out >= 0 ? out : open("/dev/null", O_WRONLY), 1);
      dup2(err[1], 2);
      for (const int fd : {in[0], in[1], err[0], err[1]}) close(fd);
      execvp(args[0].c_str(), Argv(args).data());
      _exit(127);
    }
    close(in[0]);
    close(err[1]);
    in_ = in[1];
    err_ = err[0];
  }
  ~FedRun() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      Finish();
    }
  }
  void Feed(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = write(in_, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  // Ends the input and waits for the command's end.
  Finished Finish() {
    if (in_ >= 0) close(in_);
    in_ = -1;
    Finished f;
    char buffer[4096];
    for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;) f.err.append(buffer, n);
    close(err_);
    f.exitCode = WaitExit(pid_);
    done_ = true;
    return f;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int err_ = -1;
  bool done_ = false;
};

// The names in `folder` that are pending files of some run.
inline std::vector<std::string> PendingIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".tobrino-", 0) == 0) names.push_back(name);
  }
  return names;
}

// Waits up to 10 s for a pending file in `folder`; its name, or empty.
inline std::string WaitForPending(const fs::path& folder) {
  for (int i = 0; i < 1000; ++i) {
    const std::vector<std::string> names = PendingIn(folder);
    if (!names.empty()) return names.front();
    usleep(10 * 1000);
  }
  return {};
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(folder_.Make("cli", TOBRINO_BINARY, {.bin = "bin", .work = true}));
    root_ = folder_.root();
    Settings(0, 0, 1);
    folder_.KeepUserSettingsInside();
    // The command speaks Japanese unless a test chooses otherwise.
    SetLocaleEnvironment(kJapaneseLocale);
  }
  void TearDown() override { folder_.Remove(); }

  void Settings(int warn, int message, int mono) {
    WriteFile(folder_.ini(), "[Parameters]\r\nWarnOverWrite=" + std::to_string(warn) +
                                 "\r\nMessage=" + std::to_string(message) +
                                 "\r\nConvertToMono=" + std::to_string(mono) + "\r\n");
  }
  std::string binary() const { return folder_.binary().string(); }
  fs::path work() const { return folder_.work(); }
  fs::path config() const { return folder_.config(); }
  std::vector<std::string> Command(std::initializer_list<std::string> args) const {
    std::vector<std::string> all = {binary()};
    all.insert(all.end(), args);
    return all;
  }
  Finished Run(std::initializer_list<std::string> args) {
    return RunDetached(work().string(), Command(args));
  }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(work())) {
      names.push_back(e.path().lexically_relative(work()).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // What a run of this input alone writes.
  std::string Alone(const std::string& wav) {
    const fs::path folder = root_ / "alone";
    fs::create_directories(folder);
    WriteFile(folder / "x.wav", wav);
    const Finished f = RunDetached(folder.string(), Command({"x.wav"}));
    EXPECT_EQ(f.exitCode, 0) << f.err;
    const std::string au = ReadFile(folder / "x.au");
    fs::remove_all(folder);
    return au;
  }
  // The AU file at `au` below the work folder is what a run of `wav` alone
  // writes.
  void ExpectConverted(const fs::path& au, const std::string& wav) {
    ASSERT_TRUE(fs::exists(work() / au)) << au;
    EXPECT_TRUE(ReadFile(work() / au) == Alone(wav)) << au;
  }
  std::string Soxi(const std::string& flag, const std::string& file) {
    return Output("soxi " + flag + " '" + (work() / file).string() + "' 2>/dev/null");
  }

  CommandFolder folder_;
  fs::path root_;  // folder_'s root
};

}  // namespace tobrino::testing
