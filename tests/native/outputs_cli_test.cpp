// Where the AU file goes, and nowhere else: the standard output that is an
// input, the pending file private from its first byte, FIFOs, terminals and
// links under the AU name, /dev/stdout, pending names taken beforehand, a
// link onto another file system.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/system_reason.h"
#include "tests/native/cli_fixture.h"
#include "tests/support/expected_texts.h"

namespace tobrino::testing {
namespace {

const std::string kOutputIsInput = expected::kOutputIsInputSuffix;
const std::string kExistsAsked = std::string(expected::kExistsSuffix) + " [y/n/c] \n";

using Outputs = Cli;

const std::string kA = Wav16(1, 8000, 300);

// Runs the command in `dir` with its standard streams made by `streams` in
// the child (the redirections of a shell), standard error collected.
Finished RunRedirected(const fs::path& dir, const std::vector<std::string>& args,
                       const std::function<void()>& streams) {
  auto inChild = [](void* context) { (*static_cast<const std::function<void()>*>(context))(); };
  return RunDetached(
      dir.string(), args, [](pid_t) {}, inChild,
      const_cast<void*>(static_cast<const void*>(&streams)));
}

TEST_F(Outputs, TheStandardOutputThatIsAnInputIsRefusedWhateverTheRedirection) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    int flags;   // how the standard output is opened on a.wav
    bool input;  // the standard input is that descriptor too
    const char* refused;
  } cases[] = {
      {"1<>a.wav", {"a.wav", "-o", "-"}, O_RDWR, false, "a.wav"},
      {">>a.wav", {"a.wav", "-o", "-"}, O_WRONLY | O_APPEND, false, "a.wav"},
      {"-o /dev/stdout 1<>a.wav", {"a.wav", "-o", "/dev/stdout"}, O_RDWR, false, "a.wav"},
      {"- -o - <>a.wav >&0", {"-", "-o", "-"}, O_RDWR, true, "-"},
  };
  for (const auto& c : cases) {
    WriteFile(work() / "a.wav", kA);
    std::vector<std::string> command = {binary(), "-y"};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const fs::path wav = work() / "a.wav";
    const Finished f = RunRedirected(work(), command, [&] {
      const int fd = open(wav.c_str(), c.flags);
      dup2(fd, 1);
      if (c.input) dup2(fd, 0);
    });
    EXPECT_EQ(f.exitCode, 1) << c.what;
    EXPECT_EQ(f.err, std::string("Tobrino: ") + c.refused + kOutputIsInput + "\n") << c.what;
    EXPECT_TRUE(ReadFile(wav) == kA) << c.what << ": the input is untouched";
  }
  // A pipe or /dev/null on both is no file of the run's.
  const Finished f = RunRedirected(work(), {binary(), "-q", "-", "-o", "-"}, [] {});
  EXPECT_EQ(f.err, std::string("Tobrino: ") + expected::kCannotRead + "\n");
}

// The mode and owner of the pending file while the run goes on, read from
// here; the stream stays open until they have been read.
struct Seen {
  mode_t mode = 0;
  uid_t owner = 0;
};

Seen PendingWhileRunning(const fs::path& work, const std::vector<std::string>& command,
                         Finished& finished) {
  FedRun run(work.string(), command);
  run.Feed(OpenEndedHeader() + std::string(4000, '\x40'));
  const std::string pending = WaitForPending(work);
  Seen seen;
  struct stat st {};
  EXPECT_FALSE(pending.empty()) << "no pending file while the stream is open";
  if (!pending.empty() && stat((work / pending).c_str(), &st) == 0) {
    seen = Seen{st.st_mode & 07777, st.st_uid};
  }
  run.Feed(std::string(4000, '\x50'));
  finished = run.Finish();
  return seen;
}

TEST_F(Outputs, ThePendingFileIsPrivateFromItsFirstByte) {
  const mode_t oldMask = umask(022);
  const std::string sizes = OpenEndedHeader();
  const struct {
    const char* what;
    mode_t old;  // 0: no file there
    mode_t pending;
    mode_t after;
  } cases[] = {
      {"a private file replaced", 0600, 0600, 0600},
      {"a file others may read", 0644, 0644, 0644},
      {"a file of the user's group", 0640, 0640, 0640},
      {"a new file", 0, 0600, 0644},
  };
  for (const auto& c : cases) {
    const fs::path out = work() / "secret.au";
    fs::remove(out);
    if (c.old != 0) {
      WriteFile(out, "the user's secret");
      ASSERT_EQ(chmod(out.c_str(), c.old), 0);
    }
    Finished f;
    const Seen seen =
        PendingWhileRunning(work(), {binary(), "-q", "-y", "-", "-o", "secret.au"}, f);
    EXPECT_EQ(seen.mode, c.pending) << c.what;
    EXPECT_EQ(seen.owner, geteuid()) << c.what;
    EXPECT_EQ(f.exitCode, 0) << c.what << ": " << f.err;
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_mode & 07777, c.after) << c.what;
    EXPECT_EQ(ReadFile(out).substr(0, 4), ".snd") << c.what;
    EXPECT_TRUE(PendingIn(work()).empty()) << c.what;
  }
  umask(oldMask);
}

TEST_F(Outputs, AFifoUnderTheNameIsWrittenOnlyWhenNamedAndNeverWaitedForLong) {
  Settings(1, 0, 1);  // the question would come for a file
  WriteFile(work() / "voice.wav", kA);
  ASSERT_EQ(mkfifo((work() / "voice.au").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((work() / "out.fifo").c_str(), 0600), 0);
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      // Beside the WAV file: neither asked about nor written, nor replaced.
      {"under the name the program makes",
       {"voice.wav"},
       "Tobrino: voice.au" + Access(EPERM) + "\n"},
      // Named, it is written; without a reader the run says so.
      {"named, with no reader",
       {"-o", "out.fifo", "voice.wav"},
       "Tobrino: out.fifo" + Access(ENXIO) + "\n"},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> command = {binary()};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const Finished f = RunDetached(work().string(), command, [](pid_t pid) {
      // A run that waits for ever is ended, and fails the test below.
      std::thread([pid] {
        std::this_thread::sleep_for(std::chrono::seconds(30));
        kill(pid, SIGKILL);
      }).detach();
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.what;
    EXPECT_EQ(f.exitCode, 1) << c.what;
    EXPECT_EQ(f.err, c.err) << c.what;
  }
  struct stat st {};
  ASSERT_EQ(lstat((work() / "voice.au").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"out.fifo", "voice.au", "voice.wav"}));
}

TEST_F(Outputs, ATerminalIsWrittenOnlyWhenNamedNeverThroughALink) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  fcntl(master, F_SETFL, O_NONBLOCK);
  auto shown = [&] {
    std::string got;
    char b[4096];
    for (ssize_t n; (n = read(master, b, sizeof b)) > 0;) got.append(b, n);
    return got;
  };
  WriteFile(work() / "voice.wav", kA);
  const std::string au = Alone(kA);
  const struct {
    const char* what;
    int warn;
    std::vector<std::string> args;
    int exit;
    std::string err;
    bool written;  // the AU file reached the terminal
  } cases[] = {
      {"a link under the program's name, asked",
       1,
       {"voice.wav"},
       1,
       "Tobrino: voice.au" + kExistsAsked,
       false},
      {"a link under the program's name goes as a name", 0, {"voice.wav"}, 0, "", false},
      {"a link the user names",
       0,
       {"-o", "link.au", "voice.wav"},
       1,
       std::string("Tobrino: ") + name + Access(EPERM) + "\n",
       false},
      {"the terminal named", 0, {"-o", name, "voice.wav"}, 0, "", true},
  };
  for (const auto& c : cases) {
    Settings(c.warn, 0, 1);
    fs::remove(work() / "voice.au");
    fs::remove(work() / "link.au");
    fs::create_symlink(name, work() / "voice.au");
    fs::create_symlink(name, work() / "link.au");
    std::vector<std::string> command = {binary()};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const Finished f = RunDetached(work().string(), command);
    EXPECT_EQ(f.exitCode, c.exit) << c.what;
    EXPECT_EQ(f.err, c.err) << c.what;
    EXPECT_EQ(shown().empty(), !c.written) << c.what;
    EXPECT_TRUE(fs::is_symlink(work() / "link.au")) << c.what;
  }
  // Replaced as a name, the link is the AU file now.
  Settings(0, 0, 1);
  fs::remove(work() / "voice.au");
  fs::create_symlink(name, work() / "voice.au");
  ASSERT_EQ(Run({"voice.wav"}).exitCode, 0);
  EXPECT_FALSE(fs::is_symlink(work() / "voice.au"));
  EXPECT_TRUE(ReadFile(work() / "voice.au") == au);
  close(slave);
  close(master);
}

std::vector<std::string> PendingInDev() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator("/dev")) {
    if (e.path().filename().string().rfind(".tobrino-", 0) == 0) names.push_back(e.path());
  }
  return names;
}

TEST_F(Outputs, DevStdoutIsTheStandardOutputWhateverItIs) {
  WriteFile(work() / "a.wav", kA);
  const std::string au = Alone(kA);
  const std::vector<std::string> inDev = PendingInDev();
  const fs::path out = work() / "out.au";
  const struct {
    const char* what;
    int flags;
    std::string before;
  } cases[] = {
      {"> out.au", O_WRONLY | O_CREAT | O_TRUNC, ""},
      {">> out.au", O_WRONLY | O_CREAT | O_APPEND, "a log: "},
  };
  for (const auto& c : cases) {
    WriteFile(out, c.before);
    const Finished f = RunRedirected(work(), {binary(), "-q", "a.wav", "-o", "/dev/stdout"},
                                     [&] { dup2(open(out.c_str(), c.flags, 0644), 1); });
    EXPECT_EQ(f.exitCode, 0) << c.what << ": " << f.err;
    EXPECT_EQ(f.err, "") << c.what;
    EXPECT_TRUE(ReadFile(out) == c.before + au) << c.what;
  }
  EXPECT_EQ(PendingInDev(), inDev) << "nothing made in /dev";
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.wav", "out.au"}));
  // Through a pipe.
  const Piped p = RunPiped(work().string(), {binary(), "-q", "a.wav", "-o", "/dev/stdout"}, "");
  EXPECT_EQ(p.exitCode, 0) << p.err;
  EXPECT_TRUE(p.out == au);
}

TEST_F(Outputs, PendingNamesMadeBeforehandNeverTakeTheRunsOwn) {
  // The names a run would have made from its process id and a counter, all
  // made first (folders, which no cleanup removes): the run's own names are
  // not foreseeable, and it writes its file.
  WriteFile(work() / "a.wav", kA);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    char go;
    close(ready[1]);
    if (read(ready[0], &go, 1) != 1) _exit(125);
    if (chdir(work().c_str()) != 0) _exit(126);
    dup2(err[1], 2);
    execl(binary().c_str(), binary().c_str(), "-q", "a.wav", nullptr);
    _exit(127);
  }
  close(ready[0]);
  close(err[1]);
  for (int n = 0; n < 200; ++n) {
    const fs::path taken =
        work() / (".tobrino-" + std::to_string(pid) + "-" + std::to_string(n) + ".tmp");
    fs::create_directory(taken);
  }
  ASSERT_EQ(write(ready[1], "g", 1), 1);
  close(ready[1]);
  std::string said;
  char b[4096];
  for (ssize_t n; (n = read(err[0], b, sizeof b)) > 0;) said.append(b, n);
  close(err[0]);
  EXPECT_EQ(WaitExit(pid), 0);
  EXPECT_EQ(said, "");
  EXPECT_TRUE(ReadFile(work() / "a.au") == Alone(kA));
  EXPECT_EQ(PendingIn(work()).size(), 200u);
}

TEST_F(Outputs, ALinkOntoAnotherFileSystemReplacesTheFileThere) {
  // /dev/shm is a file system of its own wherever it is a tmpfs.
  const fs::path other = "/dev/shm/tobrino-outputs-" + std::to_string(getpid());
  struct stat here {
  }, there{};
  if (stat(work().c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm to link onto";
  }
  fs::create_directories(other);
  WriteFile(other / "target.au", "old");
  fs::create_symlink(other / "target.au", work() / "link.au");
  WriteFile(work() / "a.wav", kA);
  const Finished f = Run({"-y", "-o", "link.au", "a.wav"});
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_TRUE(ReadFile(other / "target.au") == Alone(kA));
  EXPECT_TRUE(fs::is_symlink(work() / "link.au"));
  EXPECT_TRUE(PendingIn(other).empty());
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.wav", "link.au"}));
  fs::remove_all(other);
}

}  // namespace
}  // namespace tobrino::testing
