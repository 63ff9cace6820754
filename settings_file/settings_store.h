// Reading au.ini whole and replacing it whole. Each platform provides the
// three functions below (in platform/); the settings editor reaches them
// through SettingsStore, so that its logic can be tested with a scripted
// store.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tobrino {

// What reading the settings file found.
struct SettingsFileRead {
  enum class Status {
    kRead,        // `content` holds the whole file
    kMissing,     // there is no such file (or no such folder)
    kUnreadable,  // the file is there but cannot be read
  };
  Status status = Status::kMissing;
  std::string content;
  std::string reason;  // kUnreadable: the system's words, where it gives them
};

// Reads the whole file at `path`.
SettingsFileRead ReadSettingsFileStatus(const std::string& path);

// The whole file, or nullopt when it is missing or cannot be read.
inline std::optional<std::string> ReadSettingsFile(const std::string& path) {
  SettingsFileRead read = ReadSettingsFileStatus(path);
  if (read.status != SettingsFileRead::Status::kRead) return std::nullopt;
  return std::move(read.content);
}

// Replaces the file at `path` with `content`, all or nothing, flushed to the
// disk: the bytes go to a new file in the same folder that takes the place of
// `path`; a file of several hard links is written over in place instead, a
// copy of its old bytes kept beside it until the write has succeeded. On any
// failure `path` keeps its previous content whole, no new file is left, and
// the result is false, with `reason`, where given, the system's words for
// why. A read-only file is not replaced.
bool ReplaceSettingsFile(const std::string& path, std::string_view content,
                         std::string* reason = nullptr);

// The line ending of a settings file that this platform creates.
std::string_view SettingsFileLineEnd();

// The settings file as the editor's logic sees it.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual SettingsFileRead Read(const std::string& path) = 0;
  // False when it cannot, with `reason` the system's words for why (empty
  // where it gives none).
  virtual bool Replace(const std::string& path, std::string_view content, std::string& reason) = 0;
  // The line ending of a file that Replace creates.
  virtual std::string_view LineEnd() = 0;
};

// The platform's settings file.
class FileSettingsStore final : public SettingsStore {
 public:
  SettingsFileRead Read(const std::string& path) override { return ReadSettingsFileStatus(path); }
  bool Replace(const std::string& path, std::string_view content, std::string& reason) override {
    return ReplaceSettingsFile(path, content, &reason);
  }
  std::string_view LineEnd() override { return SettingsFileLineEnd(); }
};

}  // namespace tobrino
