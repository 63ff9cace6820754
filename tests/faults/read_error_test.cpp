// Reads of the input that fail with EIO, from a file and from a pipe, made
// by a library loaded into the command: the file is refused as one that
// cannot be read, with the system's reason, and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/command_folder.h"
#include "tests/support/files.h"
#include "tests/support/locale_environment.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

namespace fs = std::filesystem;

// 16-bit stereo at 44.1 kHz, 3 s: several windows of reading.
std::string Tone() {
  return SteppedWav16(2, 44100, 132300);
}

class ReadErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(folder_.Make("eio", TOBRINO_BINARY, {.bin = {}, .work = true}));
    WriteFile(folder_.ini(), "[Parameters]\nWarnOverWrite=1\nMessage=1\nConvertToMono=1\n");
    WriteFile(work() / "tone.wav", Tone());
    folder_.KeepUserSettingsInside();
    SetLocaleEnvironment({.lang = "en_US.UTF-8"});
  }
  void TearDown() override { folder_.Remove(); }

  fs::path work() const { return folder_.work(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work())) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The command's environment with the failing reads: of `which` (a file's
  // name, or "pipe") from byte `at` on.
  std::vector<std::string> Failing(const std::string& which, long at) const {
    return {"/usr/bin/env", "LD_PRELOAD=" READ_EIO_LIBRARY, "TOBRINO_EIO_FILE=" + which,
            "TOBRINO_EIO_AT=" + std::to_string(at),
            // A sanitizer's runtime need not come first here.
            "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0", folder_.binary().string()};
  }

  CommandFolder folder_;
};

TEST_F(ReadErrors, AFileWhoseReadsFailIsRefusedAndNothingIsWritten) {
  // In the header, in the first window, in a later one.
  for (const long at : {20L, 100000L, 400000L}) {
    std::vector<std::string> command = Failing("tone.wav", at);
    for (const char* a : {"-q", "-y", "tone.wav", "-o", "eio.au"}) command.push_back(a);
    const Finished f = RunDetached(work().string(), command);
    EXPECT_EQ(f.exitCode, 1) << at;
    EXPECT_EQ(f.err, "Tobrino: tone.wav: The file cannot be read. (Input/output error)\n") << at;
    EXPECT_EQ(Names(), std::vector<std::string>{"tone.wav"}) << at;
  }
  // The same without the failures: written.
  std::vector<std::string> command = Failing("other.wav", 0);
  for (const char* a : {"-q", "-y", "tone.wav", "-o", "eio.au"}) command.push_back(a);
  const Finished f = RunDetached(work().string(), command);
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_EQ(Names(), (std::vector<std::string>{"eio.au", "tone.wav"}));
}

TEST_F(ReadErrors, APipeWhoseReadsFailIsRefusedNotTakenForItsEnd) {
  // A failure is no end: not the frames before it, converted as if they
  // were all, but the refusal; to a file and to the standard output.
  for (const long at : {20L, 100000L, 400000L}) {
    for (const char* output : {"-o eio.au", "-o - > out.au"}) {
      std::string line = "cat tone.wav | ";
      for (const std::string& word : Failing("pipe", at)) line += "'" + word + "' ";
      line += std::string("-q - ") + output;
      const Finished f = RunDetached(work().string(), {"/bin/sh", "-c", line});
      const std::string what = std::to_string(at) + " " + output;
      EXPECT_EQ(f.exitCode, 1) << what;
      EXPECT_EQ(f.err, "Tobrino: The file cannot be read. (Input/output error)\n") << what;
      std::vector<std::string> names = Names();
      names.erase(std::remove(names.begin(), names.end(), "out.au"), names.end());
      EXPECT_EQ(names, std::vector<std::string>{"tone.wav"}) << what;
      fs::remove(work() / "out.au");
    }
  }
}

}  // namespace
}  // namespace tobrino::testing
