// The POSIX settings file on a real folder.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "platform/system_reason.h"
#include "settings_file/settings_store.h"

namespace tobrino {
namespace {

using Status = SettingsFileRead::Status;

// Gives each test a new folder of its own. ini_ is just a path in it; a test that wants the file
// there must create it.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the final name in place of the X's.
    char name[] = "/tmp/tobrino-store-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    ini_ = dir_ + "/au.ini";
  }
  // Removing entries needs write permission on the folder that holds them, so the top folder's
  // mode is restored first. A test that closes subfolders must open them again itself.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0755);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // A folder that cannot be opened gives an empty set, which the failure tests rely on for
  // subfolders that a later case creates.
  std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.insert(n);
      }
      ::closedir(d);
    }
    return names;
  }

  std::string dir_;
  std::string ini_;
};

// CRLF line ends, a byte outside ASCII and a last line without an end: a conversion of text or
// line ends on the way would show in the comparison.
const std::string kContent = "; mine\r\n[Parameters]\r\nMessage=1\r\n\x83\x5C last line";

TEST_F(SettingsStoreTest, ReplaceCreatesAndReplacesWholeFiles) {
  EXPECT_EQ(ReadSettingsFileStatus(ini_).status, Status::kMissing);
  EXPECT_EQ(ReadSettingsFile(ini_), std::nullopt);

  ASSERT_TRUE(ReplaceSettingsFile(ini_, kContent));
  SettingsFileRead read = ReadSettingsFileStatus(ini_);
  EXPECT_EQ(read.status, Status::kRead);
  EXPECT_EQ(read.content, kContent);
  EXPECT_EQ(Names(dir_), std::set<std::string>{"au.ini"});  // no temporary file left

  // Replacing keeps the file's permissions; an empty content is a file too.
  ASSERT_EQ(::chmod(ini_.c_str(), 0640), 0);
  ASSERT_TRUE(ReplaceSettingsFile(ini_, ""));
  // An empty string, as opposed to the std::nullopt above for a file that is not there.
  EXPECT_EQ(ReadSettingsFile(ini_), std::string());
  struct stat st;
  ASSERT_EQ(::stat(ini_.c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(dir_), std::set<std::string>{"au.ini"});
}

TEST_F(SettingsStoreTest, ALinkIsFollowedAndStays) {
  Put(dir_ + "/real.ini", "old");
  // The relative target is resolved from the link's own folder, so it means dir_/real.ini.
  ASSERT_EQ(::symlink("real.ini", ini_.c_str()), 0);
  ASSERT_TRUE(ReplaceSettingsFile(ini_, kContent));
  struct stat st;
  // lstat looks at the link itself; stat would follow it and report a regular file. Renaming a new
  // file onto the link's path would fail here.
  ASSERT_EQ(::lstat(ini_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadSettingsFile(dir_ + "/real.ini"), kContent);
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"au.ini", "real.ini"}));
}

struct FailureCase {
  const char* what;
  // Prepares the folder; returns the path to replace.
  std::function<std::string(const std::string& dir)> setUp;
  Status readStatus;  // what reading that path then gives
  int error;          // the system's error that Replace tells
};

// Each case: Replace fails, the folder holds the same names afterwards, and a
// file that was there keeps its bytes.
void ExpectFailures(const FailureCase* cases, std::size_t count, const std::string& dir,
                    const std::function<std::set<std::string>()>& names) {
  for (std::size_t i = 0; i < count; ++i) {
    const FailureCase& c = cases[i];
    const std::string path = c.setUp(dir);
    // Taken after setUp, so that what the case itself created is not counted as left behind by
    // Replace.
    const std::set<std::string> before = names();
    // Stays std::nullopt where there is no file, so the last check also shows that the failed call
    // created none.
    const std::optional<std::string> old = ReadSettingsFile(path);
    EXPECT_EQ(ReadSettingsFileStatus(path).status, c.readStatus) << c.what;
    std::string reason;
    EXPECT_FALSE(ReplaceSettingsFile(path, "[Parameters]\nMessage=0\n", &reason)) << c.what;
    // The expected error goes through SystemReason too, so the table holds error numbers and not
    // their wording.
    EXPECT_EQ(reason, SystemReason(static_cast<SystemError>(c.error))) << c.what;
    EXPECT_EQ(names(), before) << c.what;
    EXPECT_EQ(ReadSettingsFile(path), old) << c.what;
  }
}

// These errors come from what lies on the path and not from modes, so they hold for root as well.
TEST_F(SettingsStoreTest, FailuresThatPermissionsDoNotDecide) {
  const FailureCase cases[] = {
      {"no such folder", [](const std::string& d) { return d + "/missing/au.ini"; },
       Status::kMissing, ENOENT},
      {"au.ini is a folder",
       [](const std::string& d) {
         ::mkdir((d + "/dir").c_str(), 0755);
         ::mkdir((d + "/dir/au.ini").c_str(), 0755);
         return d + "/dir/au.ini";
       },
       Status::kUnreadable, EISDIR},
      {"a file where the folder should be",
       [this](const std::string& d) {
         Put(d + "/plain", "x");
         return d + "/plain/au.ini";
       },
       Status::kMissing, ENOTDIR},
      {"an empty path", [](const std::string&) { return std::string(); }, Status::kMissing, ENOENT},
  };
  // dir_/dir appears with the second case; before that both snapshots are empty.
  ExpectFailures(cases, std::size(cases), dir_, [this] { return Names(dir_ + "/dir"); });
  // Covers the top folder, which the snapshots above do not list: "missing" was not created and no
  // temporary file remains.
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"dir", "plain"}));
}

TEST_F(SettingsStoreTest, FailuresOfPermission) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "running as root, which may write read-only files and folders; "
                    "run the tests as another user to cover these cases";
  }
  const FailureCase cases[] = {
      {"read-only file",
       [this](const std::string& d) {
         ::mkdir((d + "/a").c_str(), 0755);
         Put(d + "/a/au.ini", kContent);
         ::chmod((d + "/a/au.ini").c_str(), 0444);
         // The folder is writable, so renaming a new file over this one would be permitted.
         // Expecting EACCES means that the file's own mode must be respected.
         return d + "/a/au.ini";
       },
       Status::kRead, EACCES},
      {"read-only folder with the file",
       [this](const std::string& d) {
         ::mkdir((d + "/b").c_str(), 0755);
         // The file has to go in before the folder is closed, since creating it needs write
         // permission there.
         Put(d + "/b/au.ini", kContent);
         ::chmod((d + "/b").c_str(), 0555);
         return d + "/b/au.ini";
       },
       Status::kRead, EACCES},
      {"read-only folder without the file",
       [](const std::string& d) {
         ::mkdir((d + "/c").c_str(), 0555);
         return d + "/c/au.ini";
       },
       Status::kMissing, EACCES},
  };
  ExpectFailures(cases, std::size(cases), dir_, [this] {
    std::set<std::string> all;
    for (const std::string sub : {"a", "b", "c"}) {
      // The subfolder's name is put in front because the set would otherwise merge the au.ini of
      // "a" with that of "b".
      for (const std::string& n : Names(dir_ + "/" + sub)) all.insert(sub + "/" + n);
    }
    return all;
  });
  // Without this, TearDown could not delete the file inside "/b".
  for (const char* sub : {"/b", "/c"}) ::chmod((dir_ + sub).c_str(), 0755);

  // A file that cannot be read.
  Put(ini_, kContent);
  ::chmod(ini_.c_str(), 0200);
  // Mode 0200 lets the owner write but not read, which must be told apart from a missing file.
  EXPECT_EQ(ReadSettingsFileStatus(ini_).status, Status::kUnreadable);
  EXPECT_EQ(ReadSettingsFileStatus(ini_).reason, SystemReason(EACCES));
}

}  // namespace
}  // namespace tobrino
