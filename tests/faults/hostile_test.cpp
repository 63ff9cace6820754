// The terminal command run by root beside a hostile second user: links of
// the other user's in a shared sticky folder, the pending file swapped for a
// link while a stream is written, the pending copy of a private file read
// while it is written, and a live run's pending file seen from another PID
// namespace. The second user is a child process that drops to the user
// "nobody" (65534); the tests skip where they do not run as root.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/system_reason.h"
#include "tests/native/cli_fixture.h"
#include "tests/support/expected_texts.h"

namespace tobrino::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Runs `work` in a child process as the user nobody; its result.
bool AsNobody(const std::function<bool()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(2);
    }
    _exit(work() ? 0 : 1);
  }
  return WaitExit(pid) == 0;
}

class Hostile : public Cli {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "not running as root: no second user to be";
    Cli::SetUp();
    // The test's folders are reached by the second user.
    chmod(root_.c_str(), 0755);
    chmod(work().c_str(), 0755);
    fs::create_directories(victim());
    WriteFile(victim() / "file", "root's own file");
    chmod((victim() / "file").c_str(), 0600);
  }
  fs::path victim() const { return root_ / "victim"; }
  // A folder every user writes in: sticky, or not.
  fs::path SharedFolder(const char* name, mode_t mode, gid_t group = 0) {
    const fs::path folder = work() / name;
    fs::create_directory(folder);
    chown(folder.c_str(), 0, group);
    chmod(folder.c_str(), mode);
    return folder;
  }
};

TEST_F(Hostile, AnotherUsersLinkInASharedFolderIsNeitherFollowedNorReplaced) {
  const fs::path shared = SharedFolder("shared", 01777);
  WriteFile(shared / "rec.wav", Wav16(1, 8000, 300));
  const std::string target = (victim() / "file").string();
  ASSERT_TRUE(AsNobody([&] { return symlink(target.c_str(), (shared / "rec.au").c_str()) == 0; }));
  const struct {
    const char* what;
    int warn;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"beside the WAV file, agreed",
       0,
       {"-y", "shared/rec.wav"},
       "Tobrino: shared/rec.au" + Access(EACCES) + "\n"},
      {"named, agreed",
       0,
       {"-y", "-o", "shared/rec.au", "shared/rec.wav"},
       "Tobrino: shared/rec.au" + Access(EACCES) + "\n"},
      // The question names what stands there, and Yes would change nothing.
      {"beside the WAV file, asked",
       1,
       {"shared/rec.wav"},
       "Tobrino: shared/rec.au" + std::string(expected::kExistsSuffix) + " [y/n/c] \n"},
  };
  for (const auto& c : cases) {
    Settings(c.warn, 0, 1);
    std::vector<std::string> command = {binary()};
    command.insert(command.end(), c.args.begin(), c.args.end());
    const Finished f = RunDetached(work().string(), command);
    EXPECT_EQ(f.exitCode, 1) << c.what;
    EXPECT_EQ(f.err, c.err) << c.what;
    EXPECT_EQ(ReadFile(victim() / "file"), "root's own file") << c.what;
    EXPECT_TRUE(fs::is_symlink(shared / "rec.au")) << c.what;
    EXPECT_TRUE(PendingIn(shared).empty()) << c.what;
  }
  // Root's own link there is the program's to replace as a name.
  fs::remove(shared / "rec.au");
  fs::create_symlink(target, shared / "rec.au");
  Settings(0, 0, 1);
  EXPECT_EQ(Run({"shared/rec.wav"}).exitCode, 0);
  EXPECT_FALSE(fs::is_symlink(shared / "rec.au"));
  EXPECT_EQ(ReadFile(shared / "rec.au").substr(0, 4), ".snd");
  EXPECT_EQ(ReadFile(victim() / "file"), "root's own file");
}

TEST_F(Hostile, APendingFileSwappedForALinkDuringAStreamWritesNothingThere) {
  // A folder of the group nogroup, which the second user belongs to.
  const fs::path group = SharedFolder("group", 0770, kNogroup);
  FedRun run(work().string(), {binary(), "-q", "-y", "-", "-o", "group/rec.au"});
  run.Feed(OpenEndedHeader() + std::string(3000, '\x40'));
  const std::string pending = WaitForPending(group);
  ASSERT_FALSE(pending.empty());
  const std::string target = (victim() / "file").string();
  ASSERT_TRUE(AsNobody([&] {
    return rename((group / pending).c_str(), (group / "moved").c_str()) == 0 &&
           symlink(target.c_str(), (group / pending).c_str()) == 0;
  }));
  run.Feed(std::string(3000, '\x50'));
  const Finished f = run.Finish();
  EXPECT_EQ(ReadFile(victim() / "file"), "root's own file");
  // The run's bytes went on into its own file, and the AU file is whole, its
  // header set right at the end.
  EXPECT_EQ(f.exitCode, 0) << f.err;
  const std::string au = ReadFile(group / "rec.au");
  ASSERT_EQ(au.size(), 24u + 6001u);
  EXPECT_EQ(au.substr(0, 12), std::string(".snd\0\0\0\x18\0\0\x17\x71", 12));
  EXPECT_TRUE(fs::is_symlink(group / pending)) << "the other user's link is left alone";
}

TEST_F(Hostile, TheCopyOfAPrivateFileCannotBeReadWhileItIsWritten) {
  const fs::path shared = SharedFolder("shared", 01777);
  WriteFile(shared / "secret.au", "root's secret");
  chmod((shared / "secret.au").c_str(), 0600);
  FedRun run(work().string(), {binary(), "-q", "-y", "-", "-o", "shared/secret.au"});
  run.Feed(OpenEndedHeader() + std::string(3000, '\x40'));
  const std::string pending = WaitForPending(shared);
  ASSERT_FALSE(pending.empty());
  const fs::path copy = shared / pending;
  EXPECT_FALSE(AsNobody([&] { return open(copy.c_str(), O_RDONLY) >= 0; }))
      << "another user read the pending copy";
  run.Feed(std::string(3000, '\x50'));
  EXPECT_EQ(run.Finish().exitCode, 0);
  EXPECT_FALSE(AsNobody([&] { return open((shared / "secret.au").c_str(), O_RDONLY) >= 0; }));
}

TEST_F(Hostile, ALiveRunsPendingFileOfAnotherPidNamespaceStays) {
  // A run in a PID namespace of its own, behind a few processes there, so
  // that its process id is one that runs no process here; another run here
  // in the same folder meanwhile must not take its file.
  pid_t inside = 2;
  while (kill(inside, 0) == 0 || errno != ESRCH) ++inside;
  WriteFile(work() / "b.wav", Wav16(1, 8000, 300));
  const std::string before =
      "i=2; while [ $i -lt " + std::to_string(inside) + " ]; do /bin/true; i=$((i+1)); done; ";
  FedRun run(work().string(), {"unshare", "-p", "-f", "--mount-proc", "sh", "-c",
                               before + "\"$0\" -q -y - -o a.au", binary()});
  run.Feed(OpenEndedHeader() + std::string(3000, '\x40'));
  const std::string pending = WaitForPending(work());
  if (pending.empty()) {
    run.Finish();
    GTEST_SKIP() << "no run in another PID namespace (unshare -p)";
  }
  const std::string pid = pending.substr(9, pending.find('-', 9) - 9);
  EXPECT_NE(kill(std::stoi(pid), 0), 0) << pending << ": a process id that runs here";
  EXPECT_EQ(Run({"-y", "b.wav"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(work() / pending)) << "the live run's file was removed";
  run.Feed(std::string(3000, '\x50'));
  const Finished f = run.Finish();
  EXPECT_EQ(f.exitCode, 0) << f.err;
  EXPECT_EQ(ReadFile(work() / "a.au").size(), 24u + 6001u);
  EXPECT_TRUE(PendingIn(work()).empty());
}

}  // namespace
}  // namespace tobrino::testing
