// Scripted stand-ins for the settings file and the settings editor's view:
// each records, in order, every call made on it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings/settings_editor.h"
#include "settings_file/settings_store.h"

namespace tobrino::testing {

// Files in memory.
class FakeSettingsStore final : public SettingsStore {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> unreadable;  // present, but cannot be read
  std::set<std::string> locked;      // Replace fails (read-only file or folder, full disk)
  std::string reason;                // the system's words for a failure
  std::string lineEnd = "\r\n";
  std::vector<std::string> log;  // "read PATH", "replace PATH"

  SettingsFileRead Read(const std::string& path) override {
    log.push_back("read " + path);
    SettingsFileRead read;
    if (unreadable.count(path)) {
      read.status = SettingsFileRead::Status::kUnreadable;
      read.reason = reason;
    } else if (auto it = files.find(path); it != files.end()) {
      read.status = SettingsFileRead::Status::kRead;
      read.content = it->second;
    } else {
      read.status = SettingsFileRead::Status::kMissing;
    }
    return read;
  }

  bool Replace(const std::string& path, std::string_view content, std::string& why) override {
    log.push_back("replace " + path);
    if (locked.count(path) || unreadable.count(path)) {
      why = reason;
      return false;
    }
    files[path] = std::string(content);
    return true;
  }

  std::string_view LineEnd() override { return lineEnd; }
};

// The window's controls: three boxes and the Apply button's state.
class FakeSettingsView final : public SettingsView {
 public:
  RunSettings checks{0, 0, 0};
  bool applyEnabled = false;
  std::vector<std::string> log;  // "checks", "apply on", "apply off", "about", "box TEXT", "close"

  RunSettings Checks() override {
    log.push_back("checks");
    return checks;
  }
  void EnableApply(bool enabled) override {
    applyEnabled = enabled;
    log.push_back(enabled ? "apply on" : "apply off");
  }
  void ShowAbout() override { log.push_back("about"); }
  void ShowAccessFailure(const std::string& text) override { log.push_back("box " + text); }
  void Close() override { log.push_back("close"); }
};

}  // namespace tobrino::testing
