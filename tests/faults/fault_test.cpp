// The terminal command against faults of real file systems: a full disk, a
// read-only file or folder, a missing folder, names that cannot be written.
// Each test copies the built binary into a folder of its own, with its own
// au.ini, and runs it without a terminal, so that every question takes the
// answer that changes nothing. What it shows and what it leaves on disk are
// compared with a snapshot taken before.
//
// A full disk is a small tmpfs, and a read-only file or folder a read-only
// bind mount, when the tests run as root (root ignores file modes): the
// mounts live in a mount namespace of the test process's own and vanish with
// it. Without root a full disk cannot be made and those tests are skipped;
// read-only files and folders are then made with the file modes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/compander.h"
#include "conversion/run.h"
#include "frontend/terminal_host.h"
#include "platform/system_reason.h"
#include "tests/support/child_process.h"
#include "tests/support/command_folder.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/files.h"
#include "tests/support/locale_environment.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

namespace fs = std::filesystem;

const std::string kAccess = expected::kAccessSuffix;
// The access message with the system's reason, as the command's environment
// (this one's) words it.
std::string AccessFailure(int error) {
  return kAccess + " (" + SystemReason(static_cast<SystemError>(error)) + ")";
}
const std::string kExistsAsked = std::string(expected::kExistsSuffix) + " [y/n/c] \n";
const std::string kFinished = expected::kFinished;

// 8-bit mono at 1000 Hz: the AU file is eight times the size of the samples.
std::string Wav(std::size_t frames) {
  WavFields s;
  s.bits = 8;
  s.rate = 1000;
  std::string data(frames, '\0');
  for (std::size_t i = 0; i < frames; ++i) data[i] = static_cast<char>((i * 37) & 0xFF);
  s.data = data;
  return MakeWav(s);
}

// Everything under a folder: files with their bytes, folders, links and modes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    struct stat st;
    lstat(e.path().c_str(), &st);
    const std::string mode = " mode " + std::to_string(st.st_mode & 07777);
    if (e.is_symlink()) {
      out[name] = "link to " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      out[name] = "folder" + mode;
    } else {
      out[name] = "file" + mode + ": " + ReadFile(e.path());
    }
  }
  return out;
}

// Text as a terminal shows it: each line feed as carriage return and line feed.
std::string Shown(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// What changed between two snapshots, by name; empty when nothing did.
std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
  std::string out;
  for (const auto& [name, was] : before) {
    const auto now = after.find(name);
    if (now == after.end()) {
      out += "removed " + name + "; ";
    } else if (now->second != was) {
      out += "changed " + name + " (" + std::to_string(was.size()) + " to " +
             std::to_string(now->second.size()) + " bytes described); ";
    }
  }
  for (const auto& [name, now] : after) {
    if (before.count(name) == 0) out += "new " + name + "; ";
  }
  return out;
}

bool IsRoot() {
  return geteuid() == 0;
}

// Once per process: a mount namespace of its own, so that nothing mounted
// here is seen elsewhere or outlives the process. Empty when it worked.
const std::string& PrivateMounts() {
  static const std::string failure = []() -> std::string {
    if (!IsRoot()) return "not running as root";
    if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("making mounts private: ") + std::strerror(errno);
    }
    return {};
  }();
  return failure;
}

class Faults : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(folder_.Make("faults", TOBRINO_BINARY, {.bin = "bin", .work = true}));
    root_ = folder_.root();
    Settings(1);
    SetLocaleEnvironment(kJapaneseLocale);  // the messages expected are Japanese
  }

  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (!e.is_symlink()) chmod(e.path().c_str(), 0755);
    }
    folder_.Remove();
  }

  // Message is always on, so that a finish message would show.
  void Settings(int warnOverWrite) {
    WriteFile(folder_.ini(), "[Parameters]\nWarnOverWrite=" + std::to_string(warnOverWrite) +
                                 "\nMessage=1\nConvertToMono=1\n");
  }

  fs::path work() const { return folder_.work(); }

  // A fresh folder, binary and au.ini, for the next case of a table.
  void Reset() {
    TearDown();
    SetUp();
  }

  // Runs `tobrino ARG` in the work folder, without a terminal.
  Finished Run(const std::string& arg) {
    return RunDetached(work().string(), {folder_.binary().string(), arg});
  }

  // Mounts; the error text, or empty when it worked.
  std::string Mount(const char* source, const fs::path& target, const char* type,
                    unsigned long flags, const char* options) {
    if (!PrivateMounts().empty()) return PrivateMounts();
    if (mount(source, target.c_str(), type, flags, options) != 0) {
      return "mount " + target.string() + ": " + std::strerror(errno);
    }
    mounts_.push_back(target.string());
    return {};
  }

  // Makes the work folder a tmpfs of `options` (root only).
  std::string SmallDisk(const char* options) { return Mount("tmpfs", work(), "tmpfs", 0, options); }

  // Makes a file or folder read-only: a read-only bind mount as root, else
  // its mode.
  std::string ReadOnly(const fs::path& p) {
    if (!IsRoot()) {
      const bool folder = fs::is_directory(p);
      return chmod(p.c_str(), folder ? 0555 : 0444) == 0 ? "" : std::strerror(errno);
    }
    std::string failed = Mount(p.c_str(), p, nullptr, MS_BIND, nullptr);
    if (failed.empty()) {
      failed = Mount(nullptr, p, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr);
    }
    return failed;
  }

  // Fills the file system of the work folder up to its last byte.
  void FillDisk() {
    const int fd = open((work() / "filler").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    const int error = errno;
    close(fd);
    ASSERT_EQ(error, ENOSPC);
  }

  CommandFolder folder_;
  fs::path root_;  // folder_'s root
  std::vector<std::string> mounts_;
};

// Runs and checks a failing run: exit code 1, exactly `err` on the error
// stream (so no finish message), and the work folder as it was before.
void ExpectRefusedAndUntouched(const std::function<Finished()>& run, const fs::path& dir,
                               const std::string& err, const std::string& what) {
  const auto before = Snapshot(dir);
  const Finished f = run();
  EXPECT_EQ(f.exitCode, 1) << what;
  EXPECT_EQ(f.err, err) << what;
  EXPECT_EQ(f.err.find(kFinished), std::string::npos) << what;
  EXPECT_EQ(Differences(before, Snapshot(dir)), "") << what;
}

TEST_F(Faults, FullDiskShowsTheAccessMessageAndLeavesNoPartialFile) {
  const struct {
    const char* what;
    const char* options;
    bool fill;  // fill the disk to the last byte before the run
  } cases[] = {
      // The header and part of the samples fit.
      {"room for part of the file", "size=128k", false},
      {"no room for a single byte", "size=128k", true},
  };
  for (const auto& c : cases) {
    for (const int warn : {1, 0}) {
      SCOPED_TRACE(std::string(c.what) + ", WarnOverWrite=" + std::to_string(warn));
      const std::string failed = SmallDisk(c.options);
      if (!failed.empty()) GTEST_SKIP() << "cannot mount a small tmpfs: " << failed;
      Settings(warn);
      // 20000 frames: 20 KB in, 160 KB out.
      WriteFile(work() / "voice.wav", Wav(20000));
      if (c.fill) FillDisk();
      ExpectRefusedAndUntouched([&] { return Run("voice.wav"); }, work(),
                                "Tobrino: voice.au" + AccessFailure(ENOSPC) + "\n", c.what);
      EXPECT_FALSE(fs::exists(work() / "voice.au"));
      umount2(work().c_str(), MNT_DETACH);
      mounts_.pop_back();
    }
  }
}

TEST_F(Faults, NoFileCanBeCreatedOnTheDisk) {
  // Room for the samples but not for one more file: the root folder and the
  // WAV file take both inodes.
  for (const int warn : {1, 0}) {
    SCOPED_TRACE("WarnOverWrite=" + std::to_string(warn));
    const std::string failed = SmallDisk("size=1m,nr_inodes=2");
    if (!failed.empty()) GTEST_SKIP() << "cannot mount a small tmpfs: " << failed;
    Settings(warn);
    WriteFile(work() / "voice.wav", Wav(2000));
    // No file of that name is there, so nothing is asked: the write fails
    // and the Save As dialog, offered after the access message, is cancelled.
    ExpectRefusedAndUntouched([&] { return Run("voice.wav"); }, work(),
                              "Tobrino: voice.au" + AccessFailure(ENOSPC) + "\n", "no inode left");
    umount2(work().c_str(), MNT_DETACH);
    mounts_.pop_back();
  }
}

TEST_F(Faults, AnExistingFileStaysWholeWhenNoFileCanBeMadeBesideIt) {
  // 200 KiB and three inodes: the folder, the WAV file and old.au take them
  // all, so no new file can be made beside old.au, and the new AU file would
  // not fit either. Nothing may empty old.au to write into it instead.
  const std::string failed = SmallDisk("size=200k,nr_inodes=3");
  if (!failed.empty()) GTEST_SKIP() << "cannot mount a small tmpfs: " << failed;
  Settings(1);
  WriteFile(work() / "s30.wav", Wav(30000));  // 30 s: 240 KB of AU file, more than fits
  const std::string old(40025, 'o');
  WriteFile(work() / "old.au", old);
  const auto before = Snapshot(work());
  const Finished f = RunDetached(
      work().string(), {(root_ / "bin" / "tobrino").string(), "-y", "-o", "old.au", "s30.wav"});
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err, "Tobrino: old.au" + AccessFailure(ENOSPC) + "\n");
  EXPECT_EQ(Differences(before, Snapshot(work())), "");
  EXPECT_EQ(ReadFile(work() / "old.au"), old);
}

TEST_F(Faults, ExistingFileOnAFullDiskIsKeptWhenTheOverwriteQuestionIsAsked) {
  const std::string failed = SmallDisk("size=128k");
  if (!failed.empty()) GTEST_SKIP() << "cannot mount a small tmpfs: " << failed;
  Settings(1);
  WriteFile(work() / "voice.wav", Wav(20000));
  WriteFile(work() / "voice.au", "the user's own file");
  FillDisk();
  ExpectRefusedAndUntouched([&] { return Run("voice.wav"); }, work(),
                            "Tobrino: voice.au" + kExistsAsked, "existing file, full disk");
}

TEST_F(Faults, ExistingFileReplacedByAgreementOnAFullDiskIsKeptWhole) {
  // WarnOverWrite=0 is the user's standing agreement to replace the file. The
  // new file is written beside it and takes its place only when complete; the
  // disk fills first, so the user's file stays as it was and nothing else is
  // left behind.
  const std::string failed = SmallDisk("size=128k");
  if (!failed.empty()) GTEST_SKIP() << "cannot mount a small tmpfs: " << failed;
  Settings(0);
  WriteFile(work() / "voice.wav", Wav(20000));
  WriteFile(work() / "voice.au", "the user's own file");
  ExpectRefusedAndUntouched([&] { return Run("voice.wav"); }, work(),
                            "Tobrino: voice.au" + AccessFailure(ENOSPC) + "\n",
                            "agreed, full disk");
}

TEST_F(Faults, ReadOnlyTargetOrFolderAndUnwritableNamesChangeNothing) {
  const struct {
    const char* what;
    // Prepares the work folder; returns why it cannot be done here, or "".
    std::function<std::string(Faults&)> prepare;
    bool outputExists;            // a file of that name was there: the question comes
                                  // for it whatever the reason it cannot be written
    int error;                    // the reason the write fails: made read-only by
    int rootError;                // permissions, or for root by a read-only mount
    bool agreedReplaces = false;  // without the question the AU file takes its place
  } cases[] = {
      {"read-only target file",
       [](Faults& t) {
         WriteFile(t.work() / "voice.au", "the user's own file");
         return t.ReadOnly(t.work() / "voice.au");
       },
       true, EACCES, EROFS},
      {"read-only folder", [](Faults& t) { return t.ReadOnly(t.work()); }, false, EACCES, EROFS},
      {"read-only folder with a read-only target in it",
       [](Faults& t) {
         WriteFile(t.work() / "voice.au", "the user's own file");
         const std::string failed = t.ReadOnly(t.work() / "voice.au");
         return failed.empty() ? t.ReadOnly(t.work()) : failed;
       },
       true, EACCES, EROFS},
      {"target is a folder",
       [](Faults& t) {
         fs::create_directory(t.work() / "voice.au");
         return std::string();
       },
       true, EISDIR, EISDIR},
      // A link under the name the program makes is replaced as a name
      // (WritableTargetIsReplacedWhenTheUserAgreed).
      {"target is a link into a missing folder",
       [](Faults& t) {
         fs::create_symlink("gone/voice.au", t.work() / "voice.au");
         return std::string();
       },
       true, 0, 0, true},
      {"writable target, kept unless the user agrees",
       [](Faults& t) {
         WriteFile(t.work() / "voice.au", "the user's own file");
         return std::string();
       },
       true, 0, 0, true},
  };
  for (const auto& c : cases) {
    for (const int warn : {1, 0}) {
      // A writable target is replaced when the user agreed beforehand.
      if (warn == 0 && c.agreedReplaces) continue;
      SCOPED_TRACE(std::string(c.what) + ", WarnOverWrite=" + std::to_string(warn));
      Reset();
      Settings(warn);
      WriteFile(work() / "voice.wav", Wav(2000));
      const std::string failed = c.prepare(*this);
      if (!failed.empty()) {
        std::cout << "[  SKIPPED ] " << c.what << ": " << failed << "\n";
        continue;
      }
      // With WarnOverWrite the question comes for anything under the name;
      // the answer without a terminal is Cancel. Else the write fails and
      // the Save As dialog, offered after the access message, is cancelled.
      const int error = IsRoot() ? c.rootError : c.error;
      const std::string err = warn && c.outputExists
                                  ? "Tobrino: voice.au" + kExistsAsked
                                  : "Tobrino: voice.au" + AccessFailure(error) + "\n";
      ExpectRefusedAndUntouched([&] { return Run("voice.wav"); }, work(), err, c.what);
      EXPECT_FALSE(fs::exists(work() / "gone")) << c.what;
    }
  }
}

TEST_F(Faults, WritableTargetIsReplacedWhenTheUserAgreed) {
  Settings(0);
  WriteFile(work() / "voice.wav", Wav(2000));
  WriteFile(work() / "fresh.wav", Wav(2000));
  ASSERT_EQ(Run("fresh.wav").exitCode, 0);
  const struct {
    const char* what;
    std::function<void()> prepare;
  } cases[] = {
      {"a file", [&] { WriteFile(work() / "voice.au", "the user's own file"); }},
      // The link goes; nothing is made where it led.
      {"a link into a missing folder",
       [&] { fs::create_symlink("gone/voice.au", work() / "voice.au"); }},
  };
  for (const auto& c : cases) {
    fs::remove(work() / "voice.au");
    c.prepare();
    const Finished f = Run("voice.wav");
    EXPECT_EQ(f.exitCode, 0) << c.what;
    EXPECT_EQ(f.err, "Tobrino: " + kFinished + "\n") << c.what;
    EXPECT_FALSE(fs::is_symlink(work() / "voice.au")) << c.what;
    EXPECT_EQ(ReadFile(work() / "voice.au"), ReadFile(work() / "fresh.au")) << c.what;
    EXPECT_FALSE(fs::exists(work() / "gone")) << c.what;
  }
}

TEST_F(Faults, ALinkTheUserNamesIntoAMissingFolderStays) {
  // Followed as the user's own link, it leads nowhere: the question comes
  // for the link, and without it the access message with the reason.
  for (const int warn : {1, 0}) {
    SCOPED_TRACE("WarnOverWrite=" + std::to_string(warn));
    Reset();
    Settings(warn);
    WriteFile(work() / "voice.wav", Wav(2000));
    fs::create_symlink("gone/voice.au", work() / "out.au");
    const std::string err =
        warn ? "Tobrino: out.au" + kExistsAsked : "Tobrino: out.au" + AccessFailure(ENOENT) + "\n";
    ExpectRefusedAndUntouched(
        [&] {
          return RunDetached(work().string(),
                             {(root_ / "bin" / "tobrino").string(), "-o", "out.au", "voice.wav"});
        },
        work(), err, "a link the user named");
    EXPECT_FALSE(fs::exists(work() / "gone"));
  }
}

TEST_F(Faults, MissingFolderOrUnreadableInputIsRefused) {
  WriteFile(work() / "plain", "not a folder");
  fs::create_directory(work() / "folder.wav");
  const struct {
    const char* arg;
    std::string message;
  } cases[] = {
      {"gone/voice.wav", std::string("gone/voice.wav") + expected::kNotFoundSuffix},
      {"plain/voice.wav", std::string("plain/voice.wav") + expected::kNotFoundSuffix},
      // A folder stands for the WAV files in it, and this one has none.
      {"folder.wav", std::string("folder.wav") + expected::kNoWaveFilesSuffix},
  };
  for (const int warn : {1, 0}) {
    Settings(warn);
    for (const auto& c : cases) {
      ExpectRefusedAndUntouched([&] { return Run(c.arg); }, work(), "Tobrino: " + c.message + "\n",
                                c.arg);
    }
  }
  if (!IsRoot()) {  // root reads a file whatever its mode
    WriteFile(work() / "locked.wav", Wav(100));
    ASSERT_EQ(chmod((work() / "locked.wav").c_str(), 0), 0);
    ExpectRefusedAndUntouched([&] { return Run("locked.wav"); }, work(),
                              std::string("Tobrino: ") + expected::kCannotRead + "\n",
                              "unreadable input");
  }
}

TEST_F(Faults, SaveAsAfterAFullDiskWritesTheChosenName) {
  // On a terminal the access message leads to the Save As prompt; a name on
  // a disk with room is written there and nothing is left on the full one.
  const std::string failed = SmallDisk("size=128k");
  if (!failed.empty()) GTEST_SKIP() << "cannot mount a small tmpfs: " << failed;
  Settings(1);
  WriteFile(work() / "voice.wav", Wav(20000));
  const fs::path roomy = root_ / "roomy";
  fs::create_directory(roomy);
  TerminalSession t(work().string(), {(root_ / "bin" / "tobrino").string(), "voice.wav"});
  ASSERT_TRUE(t.WaitFor(Shown("Tobrino: voice.au" + kAccess)));
  ASSERT_TRUE(t.WaitFor(std::string(expected::kSaveAsTitle) + " [voice.au]: "));
  t.Type((roomy / "voice").string() + "\n");
  EXPECT_EQ(t.Exit(), 0);
  EXPECT_NE(t.shown().find(kFinished), std::string::npos);
  EXPECT_FALSE(fs::exists(work() / "voice.au"));
  EXPECT_EQ(ReadFile(roomy / "voice.au").size(), 24u + 160001u);
}

TEST_F(Faults, SaveAsAfterAReadOnlyTargetAsksAgainUntilANameWorks) {
  Settings(0);
  WriteFile(work() / "voice.wav", Wav(2000));
  WriteFile(work() / "voice.au", "the user's own file");
  fs::create_directory(work() / "sub");
  const std::string failed = ReadOnly(work() / "voice.au");
  if (!failed.empty()) GTEST_SKIP() << "cannot make a read-only file: " << failed;
  const std::string failedFolder = ReadOnly(work() / "sub");
  if (!failedFolder.empty()) GTEST_SKIP() << "cannot make a read-only folder: " << failedFolder;
  TerminalSession t(work().string(), {(root_ / "bin" / "tobrino").string(), "voice.wav"});
  ASSERT_TRUE(t.WaitFor(Shown("Tobrino: voice.au" + kAccess)));
  ASSERT_TRUE(t.WaitFor("[voice.au]: "));
  t.Type("sub/voice.au\n");  // a read-only folder: refused again
  ASSERT_TRUE(t.WaitFor(Shown("Tobrino: sub/voice.au" + kAccess)));
  ASSERT_TRUE(t.WaitFor("[sub/voice.au]: "));
  t.Type("gone/voice.au\n");  // a missing folder: refused again, named as the folder
  ASSERT_TRUE(t.WaitFor(Shown("Tobrino: gone: " + SystemReason(ENOENT))));
  ASSERT_TRUE(t.WaitFor("[gone/voice.au]: "));
  t.Type("other.au\n");
  EXPECT_EQ(t.Exit(), 0);
  EXPECT_EQ(ReadFile(work() / "voice.au"), "the user's own file");
  EXPECT_FALSE(fs::exists(work() / "sub" / "voice.au"));
  EXPECT_FALSE(fs::exists(work() / "gone"));
  EXPECT_EQ(ReadFile(work() / "other.au").size(), 24u + 16001u);
}

// Writes a sparse file: `header`, the data right after it, `head` at the
// start of the data and `tail` at its end, zeros (never written) between.
void WriteSparse(const fs::path& p, const std::string& header, const std::string& head,
                 const std::string& tail, std::uint64_t dataBytes) {
  const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << p;
  const auto end = static_cast<off_t>(header.size() + dataBytes);
  const bool ok =
      pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
      pwrite(fd, head.data(), head.size(), static_cast<off_t>(header.size())) ==
          static_cast<ssize_t>(head.size()) &&
      ftruncate(fd, end) == 0 &&
      pwrite(fd, tail.data(), tail.size(), end - static_cast<off_t>(tail.size())) ==
          static_cast<ssize_t>(tail.size());
  close(fd);
  ASSERT_TRUE(ok) << p << ": " << std::strerror(errno);
}

TEST_F(Faults, InputsAbove2GiBAndRf64Above4GiBConvert) {
  // 16-bit stereo of 2.4 GB, a data size above 2^31, mixed to mono; and 64-bit
  // float mono in RF64 of 4.5 GB, a data size above 2^32 in its ds64 chunk.
  // Both at 192000 Hz, so that the AU file stays small: each output is frame
  // 24x. Samples at the start and at the end, silence between.
  const std::int32_t rate = 192000;
  const std::size_t headFrames = 48000, tailFrames = 4800;
  auto fields = [](bool rf64, std::uint64_t dataBytes) {
    WavFields s;
    s.rate = 192000;
    if (rf64) {
      s.riffId = "RF64";
      s.chunksFirst = Ds64Chunk(dataBytes) + Chunk("JUNK", std::string(12, 0));
      s.formatTag = 3;
      s.bits = 64;
      s.dataSize = 0xFFFFFFFF;
    } else {
      s.channels = 2;
      s.dataSize = static_cast<std::int64_t>(dataBytes);
    }
    return s;
  };
  // Frame f of either end, with its value after the mix or the reduction.
  auto frame = [](bool rf64, std::size_t f, std::int16_t& value) {
    const auto a = static_cast<std::int16_t>((f * 7919) % 60000 - 30000);
    const auto b = static_cast<std::int16_t>((f * 104729) % 50000 - 25000);
    if (rf64) {
      value = a;
      return Bytes().U64(std::bit_cast<std::uint64_t>(a / 32768.0)).str();
    }
    value = static_cast<std::int16_t>((a + b) / 2);
    return Samples16({a, b});
  };
  const struct {
    const char* what;
    bool rf64;
    std::uint64_t dataBytes;
    std::size_t frameBytes;
  } cases[] = {
      {"RIFF, 16-bit stereo, 2.4 GB", false, 2400000000u, 4},
      {"RF64, 64-bit float mono, 4.5 GB", true, 4500000000u, 8},
  };
  Settings(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string head, tail;
    std::int16_t last = 0;
    for (std::size_t f = 0; f < headFrames; ++f) head += frame(c.rf64, f, last);
    for (std::size_t f = 0; f < tailFrames; ++f) tail += frame(c.rf64, f + 1, last);
    WavFields s = fields(c.rf64, c.dataBytes);
    const std::string header = MakeWav(s);
    WriteSparse(work() / "big.wav", header, head, tail, c.dataBytes);
    // The start alone, in a file of its own.
    WavFields small = fields(c.rf64, head.size());
    small.data = head;
    WriteFile(work() / "head.wav", MakeWav(small));

    const Finished start = Run("head.wav");
    ASSERT_EQ(start.exitCode, 0) << start.err;
    const Finished f = Run("big.wav");
    EXPECT_EQ(f.exitCode, 0);
    EXPECT_EQ(f.err, "Tobrino: " + kFinished + "\n");
    const std::int64_t n = static_cast<std::int64_t>(c.dataBytes / c.frameBytes);
    const std::int64_t outputs =
        1 - static_cast<std::int64_t>((static_cast<double>(n) / rate) * -8000.0);
    const std::string au = ReadFile(work() / "big.au");
    ASSERT_EQ(au.size(), 24u + static_cast<std::size_t>(outputs));
    const std::string startAu = ReadFile(work() / "head.au");
    // Outputs that only frames of the start make are those of the start alone.
    const std::size_t fromStart = (headFrames - 2) * 8000 / rate;
    EXPECT_EQ(au.substr(24, fromStart), startAu.substr(24, fromStart));
    // Silence between, as the compander gives it for the centre line.
    const char silence = static_cast<char>(CompandDirect(128.0));
    const std::size_t from = 24 + (headFrames + 1) * 8000 / rate + 1;
    const std::size_t to = 24 + static_cast<std::size_t>(
                                    (n - static_cast<std::int64_t>(tailFrames) - 1) * 8000 / rate);
    const std::size_t loud = au.find_first_not_of(silence, from);
    EXPECT_GE(loud, to);
    EXPECT_LT(loud, au.size());  // the end is not silent
    // The last output is the last frame's value.
    EXPECT_EQ(static_cast<std::uint8_t>(au.back()), CompandDirect(last * 0.00390625 + 128.0));
    fs::remove(work() / "big.wav");
    fs::remove(work() / "big.au");
  }
}

// What the conversion does with `wav` over the memory file system, with
// WarnOverWrite off, Message and ConvertToMono on: what the terminal shows
// for it (its host rendering the run onto a terminal without a question's
// answer and without a bar), and the AU file if one is written.
struct CoreResult {
  bool written = false;
  std::string err;
  std::string au;
};

CoreResult CoreRun(const std::string& wav) {
  FakeFileSystem files;
  files.files["voice.wav"] = wav;
  FakeTerminal terminal;
  terminal.canAsk = false;
  TerminalHost host(
      terminal, [&files](const char* path) { return files.files.count(path) > 0; },
      TerminalHostOptions{.announceEnd = true});
  SystemThreads threads;
  const RunOutcome outcome =
      ConversionRun(RunPlatform{host, files, threads}, RunSettings{0, 1, 1}, "voice.wav");
  CoreResult r;
  r.written = outcome.ending == RunEnding::kFinished;
  r.err = terminal.written;
  const auto au = files.files.find("voice.au");
  if (au != files.files.end()) r.au = au->second;
  return r;
}

TEST_F(Faults, FuzzingCorpusGivesTheSameResultsOnRealFiles) {
  // Every input the fuzzer kept, converted by the real command from a real
  // file, ends as the conversion ends over the memory file system: the same
  // messages, the same exit, the same AU file or none.
  const fs::path corpus = TOBRINO_FUZZ_CORPUS;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no fuzzing corpus at " << corpus;
  WriteFile(root_ / "bin" / "au.ini",
            "[Parameters]\nWarnOverWrite=0\nMessage=1\nConvertToMono=1\n");
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    const std::string wav = ReadFile(entry.path());
    WriteFile(work() / "voice.wav", wav);
    fs::remove(work() / "voice.au");
    const Finished f = Run("voice.wav");
    const CoreResult core = CoreRun(wav);
    EXPECT_EQ(f.exitCode, core.written ? 0 : 1) << name;
    EXPECT_EQ(f.err, core.err) << name;
    EXPECT_EQ(fs::exists(work() / "voice.au"), core.written) << name;
    if (core.written) {
      EXPECT_TRUE(ReadFile(work() / "voice.au") == core.au) << name;
    }
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace tobrino::testing
