// The folders that the terminal command makes for `-o DIR/`.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "conversion/platform.h"

namespace tobrino {

// The file system of a run that writes into `folder` (none: empty): an AU
// file to be written below it gets the folders it needs, made as the user's
// umask says. Everything else goes to `files` unchanged.
class FolderMakingFiles final : public FileSystem {
 public:
  FolderMakingFiles(FileSystem& files, std::string folder)
      : files_(files), folder_(std::move(folder)) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  }

  std::unique_ptr<ByteSource> OpenForReading(const char* path, OpenFailure& failure) override {
    return files_.OpenForReading(path, failure);
  }
  std::optional<std::string> Existing(const char* path, Naming naming) override {
    return files_.Existing(path, naming);
  }
  std::optional<FileIdentity> IdentityOf(const char* path) override {
    return files_.IdentityOf(path);
  }
  std::unique_ptr<PendingFile> NewFileFor(const char* target, Naming naming,
                                          std::string& reason) override;
  // A folder still to be made waits for its file's turn.
  bool MayConvertEarly(const char* wavPath, const char* auPath) override {
    return files_.MayConvertEarly(wavPath, auPath);
  }

 private:
  FileSystem& files_;
  std::string folder_;
};

}  // namespace tobrino
