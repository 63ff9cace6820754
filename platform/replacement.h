// Replacing a file whole, as au.ini is saved: the new bytes go into a pending
// file beside it (platform/pending_names.h), which takes its name in one step
// once every byte is written, so that a failure or a kill at any moment
// leaves the old file whole or the new one. A link is followed (the file it
// leads to is replaced and the link stays); a file of several hard links is
// replaced under this name alone, its other names keeping the old bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "conversion/platform.h"

namespace tobrino {

struct ReplaceOptions {
  // Written through to the disk, and the folder with it, before Close returns.
  bool durable = false;
};

class Replacement {
 public:
  explicit Replacement(std::unique_ptr<PendingFile> file, std::string path, bool durable)
      : file_(std::move(file)), path_(std::move(path)), durable_(durable) {}

  // True only when every byte was written.
  bool Write(const void* data, std::size_t bytes);
  // Puts the new file in the old one's place; false, with the old file as it
  // was, when a write or this fails. Destroyed before Close, the new file
  // goes and the old one stays.
  bool Close();
  // Why a Write or Close failed, in the system's words; empty where it gave
  // none.
  const std::string& FailureReason() const { return reason_; }

 private:
  std::unique_ptr<PendingFile> file_;
  std::string path_;
  bool durable_;
  bool failed_ = false;
  std::string reason_;
};

// The replacement of the file at `path`, which is there or not; nullptr when
// it may not be replaced: a folder, a device or anything else but a regular
// file, a read-only file, a link to nowhere, a folder that is missing, or no
// file can be made beside it. Then `reason`, where given, gets the system's
// words for it.
std::unique_ptr<Replacement> OpenReplacement(FileSystem& files, const std::string& path,
                                             const ReplaceOptions& options,
                                             std::string* reason = nullptr);

// Replaces the file at `path` with `content`, all or nothing. False when it
// cannot, with `reason`, where given, the system's words for why.
bool ReplaceWhole(FileSystem& files, const std::string& path, std::string_view content,
                  const ReplaceOptions& options, std::string* reason = nullptr);

}  // namespace tobrino
