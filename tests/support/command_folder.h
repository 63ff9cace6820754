// A folder of a test's own under /tmp with a copy of the built command in it:
// the command reads the au.ini beside the running executable first, so the
// copy's settings, and every file the test makes there, are the test's alone.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace tobrino::testing {

class CommandFolder {
 public:
  struct Layout {
    std::filesystem::path bin;  // the copy's folder below the root; empty: the root
    bool work = false;          // with root/work, for the command to run in
  };

  // Makes /tmp/tobrino-NAME-XXXXXX and copies `built` into it as `tobrino`.
  // A failure is fatal to the test: wrap the call in ASSERT_NO_FATAL_FAILURE.
  void Make(const std::string& name, const std::filesystem::path& built, const Layout& layout) {
    std::string pattern = "/tmp/tobrino-" + name + "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    root_ = pattern;
    std::filesystem::create_directories(root_ / layout.bin);
    if (layout.work) std::filesystem::create_directories(work());
    binary_ = root_ / layout.bin / "tobrino";
    std::filesystem::copy_file(built, binary_);
  }

  // Where the command keeps au.ini when none is beside it: config() rather
  // than the settings of whoever runs the tests.
  void KeepUserSettingsInside() const { setenv("XDG_CONFIG_HOME", config().c_str(), 1); }

  // The folder and everything in it gone.
  void Remove() {
    if (!root_.empty()) std::filesystem::remove_all(root_);
    root_.clear();
  }

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& binary() const { return binary_; }
  std::filesystem::path ini() const { return binary_.parent_path() / "au.ini"; }
  std::filesystem::path work() const { return root_ / "work"; }
  std::filesystem::path config() const { return root_ / "config"; }

 private:
  std::filesystem::path root_;
  std::filesystem::path binary_;
};

}  // namespace tobrino::testing
