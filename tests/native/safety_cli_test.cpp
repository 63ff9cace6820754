// Nothing a user does loses a file: an output that would take the place of
// an input, the settings saved as they were, kept files, outputs that are not
// files, the system's reason for every failure, and what earlier runs that
// were killed left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/system_reason.h"
#include "tests/native/cli_fixture.h"
#include "tests/support/expected_texts.h"

namespace tobrino::testing {
namespace {

// These endings complete a message that starts "Tobrino: " and a file name. They are std::string
// so that + can join them to literals.
const std::string kOutputIsInput = expected::kOutputIsInputSuffix;
const std::string kExists = expected::kExistsSuffix;

using Safety = Cli;

// The two inputs are built from different arguments, so a file that took the other's bytes would
// fail its comparison.
const std::string kA = Wav16(1, 8000, 300);
const std::string kB = Wav16(2, 16000, 500);

// Every case passes -y, which agrees to a replacement beforehand. The refusal must therefore come
// from recognising the input itself, not from the overwrite question.
TEST_F(Safety, AnOutputThatIsAnInputIsRefusedWhateverNameLeadsToIt) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;  // makes out.au lead to a.wav, or not
    std::vector<std::string> args;
  } cases[] = {
      {"the same path", [](const fs::path&) {}, {"-y", "-o", "a.wav", "a.wav"}},
      {"a hard link",
       [](const fs::path& w) { fs::create_hard_link(w / "a.wav", w / "out.au"); },
       {"-y", "-o", "out.au", "a.wav"}},
      {"a symbolic link",
       [](const fs::path& w) { fs::create_symlink("a.wav", w / "out.au"); },
       {"-y", "-o", "out.au", "a.wav"}},
  };
  for (const auto& c : cases) {
    // An out.au left by the hard link case would make create_symlink throw in the next one, so
    // each case starts from an empty folder.
    fs::remove_all(work());
    fs::create_directories(work());
    WriteFile(work() / "a.wav", kA);
    // Runs after a.wav is written, since a hard link needs an existing target. The symbolic link
    // holds a relative name, which resolves in the work folder.
    c.make(work());
    std::vector<std::string> command = {binary()};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const Finished f = RunDetached(work().string(), command);
    EXPECT_EQ(f.exitCode, 1) << c.what;
    // The message names the input, even where -o gave out.au.
    EXPECT_EQ(f.err, "Tobrino: a.wav" + kOutputIsInput + "\n") << c.what;
    // Compared inside EXPECT_TRUE so that a failure does not print the binary samples.
    EXPECT_TRUE(ReadFile(work() / "a.wav") == kA) << c.what << ": the input is untouched";
  }
}

TEST_F(Safety, AnOutputThatIsAnotherInputOfTheRunIsRefusedAndTheRestWritten) {
  // a.au beside a.wav is a hard link to b.wav, the run's second input.
  WriteFile(work() / "a.wav", kA);
  WriteFile(work() / "b.wav", kB);
  fs::create_hard_link(work() / "b.wav", work() / "a.au");
  Settings(0, 0, 0);  // replacing agreed beforehand: still never an input
  // The output for a.wav is a.au, the same file as b.wav, so writing it would destroy the second
  // input before its turn. One refusal makes the exit code 1 but does not stop the run.
  const Finished f = Run({"a.wav", "b.wav"});
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err, "Tobrino: a.wav" + kOutputIsInput + "\n");
  EXPECT_TRUE(ReadFile(work() / "b.wav") == kB);
  EXPECT_TRUE(fs::exists(work() / "b.au"));
  EXPECT_EQ(ReadFile(work() / "b.au").substr(0, 4), ".snd");
}

// The input is given as "-", so the command has only the open descriptor, and no name, to tell
// that a.wav is being read.
TEST_F(Safety, TheStandardInputIsNotReplacedEither) {
  WriteFile(work() / "a.wav", kA);
  const int in = open((work() / "a.wav").c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in, STDIN_FILENO);
    // The errors go to a file outside the work folder, so nothing has to drain a pipe before
    // waitpid.
    const int told = open((root_ / "told").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(told, STDERR_FILENO);
    // The codes 126 and 127 differ from the expected 1, so a failed chdir or exec cannot pass for
    // a refusal.
    if (chdir(work().c_str()) != 0) _exit(126);
    execl(binary().c_str(), binary().c_str(), "-y", "-o", "a.wav", "-", nullptr);
    _exit(127);
  }
  close(in);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadFile(root_ / "told"), "Tobrino: -" + kOutputIsInput + "\n");
  EXPECT_TRUE(ReadFile(work() / "a.wav") == kA);
}

TEST_F(Safety, SettingsSavedUnchangedKeepTheOverwriteQuestion) {
  // An au.ini without the WarnOverWrite key: the conversion asks, and the
  // settings screen shows the box checked and writes it so.
  WriteFile(root_ / "bin" / "au.ini", "[Parameters]\nMessage=0\n");
  {
    TerminalSession t(work().string(), Command({}));
    ASSERT_TRUE(t.WaitFor("  1 [x] "));
    ASSERT_TRUE(t.WaitFor("] > "));
    t.Type("o\n");
    EXPECT_EQ(t.Exit(), 0);
  }
  // The key that was there keeps its place and value; the two missing ones are added after it,
  // both on.
  EXPECT_EQ(ReadFile(root_ / "bin" / "au.ini"),
            "[Parameters]\nMessage=0\nWarnOverWrite=1\nConvertToMono=1\n");
  WriteFile(work() / "a.wav", kA);
  WriteFile(work() / "a.au", "the user's file");
  const Finished f = Run({"a.wav"});  // no terminal to answer on
  // The question is printed although nobody can answer it, and going unanswered counts as not
  // agreeing.
  EXPECT_EQ(f.err, "Tobrino: a.au" + kExists + " [y/n/c] \n");
  EXPECT_EQ(ReadFile(work() / "a.au"), "the user's file");
}

TEST_F(Safety, OutputsThatAreNotFilesAreWrittenStraight) {
  WriteFile(work() / "a.wav", kA);
  // The same conversion into an ordinary file gives the bytes the FIFO must deliver.
  ASSERT_EQ(Run({"-o", "written.au", "a.wav"}).exitCode, 0);
  const std::string au = ReadFile(work() / "written.au");

  Settings(1, 0, 1);  // nothing to replace: nothing asked
  const Finished null = Run({"-o", "/dev/null", "a.wav"});
  EXPECT_EQ(null.exitCode, 0);
  EXPECT_EQ(null.err, "");

  ASSERT_EQ(mkfifo((work() / "out.fifo").c_str(), 0600), 0);
  std::string read;
  // Opening a FIFO blocks until both ends are open, so the reading needs its own thread. It ends
  // when the command closes its side, and join comes before `read` is compared.
  std::thread reader([&] { read = ReadFile(work() / "out.fifo"); });
  const Finished fifo = Run({"-o", "out.fifo", "a.wav"});
  reader.join();
  EXPECT_EQ(fifo.exitCode, 0);
  EXPECT_EQ(fifo.err, "");
  EXPECT_TRUE(read == au);
  // No pending file was made for either.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.wav", "out.fifo", "written.au"}));
}

TEST_F(Safety, FailuresSayWhy) {
  WriteFile(work() / "a.wav", kA);
  fs::create_directory(work() / "a.au");
  const struct {
    std::vector<std::string> args;
    std::string told;
  } cases[] = {
      // A missing folder is named as the folder.
      {{"-o", "missing/x.au", "a.wav"}, "missing: " + SystemReason(ENOENT)},
      {{"-y", "a.wav"}, "a.au" + Access(EISDIR)},  // a folder where the AU file would go
  };
  for (const auto& c : cases) {
    std::vector<std::string> command = {binary()};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const Finished f = RunDetached(work().string(), command);
    EXPECT_EQ(f.exitCode, 1) << c.told;
    EXPECT_EQ(f.err, "Tobrino: " + c.told + "\n");
  }
  // A WAV file that cannot be read says why too.
  WriteFile(work() / "locked.wav", kA);
  ASSERT_EQ(chmod((work() / "locked.wav").c_str(), 0), 0);
  if (access((work() / "locked.wav").c_str(), R_OK) != 0) {
    const Finished f = Run({"locked.wav"});
    EXPECT_EQ(f.err, "Tobrino: locked.wav: " + std::string(expected::kCannotRead) + " (" +
                         SystemReason(EACCES) + ")\n");
  }
}

// The system lets root write whatever the mode says, so the command has to look at the permission
// bits itself. -y does not override them.
TEST_F(Safety, AFileWithoutAWritePermissionBitIsNotReplacedForRootEither) {
  WriteFile(work() / "a.wav", kA);
  WriteFile(work() / "a.au", "the user's read-only file");
  ASSERT_EQ(chmod((work() / "a.au").c_str(), 0444), 0);
  const Finished f = Run({"-y", "a.wav"});
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err, "Tobrino: a.au" + Access(EACCES) + "\n");
  EXPECT_EQ(ReadFile(work() / "a.au"), "the user's read-only file");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.au", "a.wav"}));
}

TEST_F(Safety, AHardLinkedOutputIsReplacedByANewFileAndSaysSo) {
  WriteFile(work() / "a.wav", kA);
  WriteFile(work() / "a.au", "the user's file");
  // Writing into a.au in place would change both names. A new file under a.au leaves the old
  // contents to the other name, and the notice about it is no failure: the exit code stays 0.
  fs::create_hard_link(work() / "a.au", work() / "other name.au");
  const Finished f = Run({"-y", "a.wav"});
  EXPECT_EQ(f.exitCode, 0);
  EXPECT_EQ(f.err, "Tobrino: a.au" + std::string(expected::kOtherLinksKeptSuffix) + "\n");
  EXPECT_EQ(ReadFile(work() / "a.au").substr(0, 4), ".snd");
  EXPECT_EQ(ReadFile(work() / "other name.au"), "the user's file");
}

TEST_F(Safety, PendingFilesOfEndedRunsAreRemovedOthersStay) {
  WriteFile(work() / "a.wav", kA);
  // A process id that runs no process: the highest one the system gives.
  std::string maxPid = "4194304";
  if (FILE* f = fopen("/proc/sys/kernel/pid_max", "r")) {
    char b[32] = {};
    if (fgets(b, sizeof b, f)) maxPid = std::to_string(std::stol(b) - 1);
    fclose(f);
  }
  ASSERT_NE(kill(static_cast<pid_t>(std::stol(maxPid)), 0), 0);
  const std::string dead = ".tobrino-" + maxPid + "-0.tmp";
  const std::string live = ".tobrino-" + std::to_string(getpid()) + "-3.tmp";
  for (const std::string& name : {dead, live, std::string(".tobrino-x-1.tmp")}) {
    WriteFile(work() / name, "left behind");
  }
  // A live run holds the lock of each of its pending files.
  const int held = open((work() / live).c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
  ASSERT_EQ(Run({"a.wav"}).exitCode, 0);
  EXPECT_EQ(Listing(), (std::vector<std::string>{live, ".tobrino-x-1.tmp", "a.au", "a.wav"}));
  close(held);
}

TEST_F(Safety, ClosingTheTerminalStopsTheRunAndWritesNothing) {
  // Long enough to be still converting when the signal comes after 200 ms.
  WriteFile(work() / "slow.wav", SlowWav(200000));
  const Finished f = RunDetached(work().string(), Command({"slow.wav"}), [](pid_t pid) {
    usleep(200 * 1000);
    kill(pid, SIGHUP);
  });
  EXPECT_EQ(f.exitCode, 1);
  // The hang-up brings the question whether to stop; with no terminal to answer on, the run stops
  // with code 1. The listing then shows neither an AU file nor a pending one.
  EXPECT_EQ(f.err, "Tobrino: 変換を中断しますか？ [y/n] \n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"slow.wav"});
}

}  // namespace
}  // namespace tobrino::testing
