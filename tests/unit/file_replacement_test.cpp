// Replacing a file whole, on a real folder: what each name sees afterwards,
// when the new bytes were all written and when they were not.
#include "platform/replacement.h"
#include "platform/system_reason.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/disk_files.h"
#include "tests/support/files.h"

namespace tobrino::testing {
namespace {

namespace fs = std::filesystem;

class FileReplacement : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tobrino-replace-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }
  static ino_t Inode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
  }
  // Writes `bytes` through a replacement of `path`; with `finish` false the
  // replacement is dropped before Close, as after a failed write.
  static bool Replace(const std::string& path, const std::string& bytes, bool finish = true) {
    DiskFiles disk;
    std::unique_ptr<Replacement> sink = OpenReplacement(disk, path, ReplaceOptions{});
    if (!sink) return false;
    const bool written = sink->Write(bytes.data(), bytes.size());
    return finish && sink->Close() && written;
  }

  fs::path dir_;
};

TEST_F(FileReplacement, APlainFileIsReplacedWholeAndKeepsItsPermissions) {
  WriteFile(Path("voice.au"), "old bytes");
  ASSERT_EQ(::chmod(Path("voice.au").c_str(), 0640), 0);
  ASSERT_TRUE(Replace(Path("voice.au"), "new"));
  EXPECT_EQ(ReadFile(Path("voice.au")), "new");
  struct stat st {};
  ASSERT_EQ(::stat(Path("voice.au").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), std::set<std::string>{"voice.au"});  // nothing left beside it

  // Not finished: the file keeps every byte, and nothing is left beside it.
  EXPECT_FALSE(Replace(Path("voice.au"), "half", false));
  EXPECT_EQ(ReadFile(Path("voice.au")), "new");
  EXPECT_EQ(Names(), std::set<std::string>{"voice.au"});
}

TEST_F(FileReplacement, AFileWithSeveralNamesIsReplacedUnderThisNameAlone) {
  WriteFile(Path("voice.au"), "the user's bytes");
  ASSERT_EQ(::link(Path("voice.au").c_str(), Path("other name.au").c_str()), 0);
  const ino_t inode = Inode(Path("voice.au"));

  ASSERT_TRUE(Replace(Path("voice.au"), "new bytes"));
  EXPECT_EQ(ReadFile(Path("voice.au")), "new bytes");
  EXPECT_EQ(ReadFile(Path("other name.au")), "the user's bytes");  // the other name keeps them
  EXPECT_NE(Inode(Path("voice.au")), inode);
  EXPECT_EQ(Inode(Path("other name.au")), inode);
  EXPECT_EQ(Names(), (std::set<std::string>{"voice.au", "other name.au"}));

  // Not finished: each name keeps what it had.
  EXPECT_FALSE(Replace(Path("voice.au"), "a much longer text that was never completed", false));
  EXPECT_EQ(ReadFile(Path("voice.au")), "new bytes");
  EXPECT_EQ(ReadFile(Path("other name.au")), "the user's bytes");
  EXPECT_EQ(Inode(Path("other name.au")), inode);
  EXPECT_EQ(Names(), (std::set<std::string>{"voice.au", "other name.au"}));
}

TEST_F(FileReplacement, ALinkIsFollowedAndADanglingOneIsLeftAlone) {
  WriteFile(Path("real.au"), "old");
  ASSERT_EQ(::symlink("real.au", Path("voice.au").c_str()), 0);
  ASSERT_TRUE(Replace(Path("voice.au"), "new"));
  EXPECT_TRUE(fs::is_symlink(Path("voice.au")));
  EXPECT_EQ(ReadFile(Path("real.au")), "new");

  ASSERT_EQ(::symlink("missing/x.au", Path("dangling.au").c_str()), 0);
  EXPECT_FALSE(Replace(Path("dangling.au"), "new"));
  EXPECT_TRUE(fs::is_symlink(Path("dangling.au")));
  EXPECT_EQ(Names(), (std::set<std::string>{"real.au", "voice.au", "dangling.au"}));
}

TEST_F(FileReplacement, ANewFileAppearsOnlyWhenComplete) {
  EXPECT_FALSE(Replace(Path("au.ini"), "[Parameters]\n", false));
  EXPECT_TRUE(Names().empty());
  ASSERT_TRUE(Replace(Path("au.ini"), "[Parameters]\n"));
  EXPECT_EQ(ReadFile(Path("au.ini")), "[Parameters]\n");
  EXPECT_EQ(Names(), std::set<std::string>{"au.ini"});
}

TEST_F(FileReplacement, WhatMayNotBeWrittenIsRefusedWithTheSystemsReason) {
  DiskFiles disk;
  fs::create_directory(dir_ / "folder.au");
  // No write permission bit at all: read-only for root too.
  WriteFile(Path("locked.au"), "kept");
  ASSERT_EQ(::chmod(Path("locked.au").c_str(), 0444), 0);
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {Path("folder.au"), EISDIR}, {Path("missing/voice.au"), ENOENT}, {"", ENOENT},
      {"/dev/null", EPERM},  // a device, which is not a file
      {Path("locked.au"), EACCES},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_EQ(OpenReplacement(disk, c.path, ReplaceOptions{}, &reason), nullptr) << c.path;
    EXPECT_EQ(reason, SystemReason(static_cast<SystemError>(c.error))) << c.path;
    reason.clear();
    EXPECT_FALSE(ReplaceWhole(disk, c.path, "x", ReplaceOptions{}, &reason)) << c.path;
    EXPECT_EQ(reason, SystemReason(static_cast<SystemError>(c.error))) << c.path;
  }
  EXPECT_EQ(ReadFile(Path("locked.au")), "kept");
  EXPECT_EQ(Names(), (std::set<std::string>{"folder.au", "locked.au"}));
}

}  // namespace
}  // namespace tobrino::testing
