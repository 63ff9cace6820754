// Folders and names of inputs and outputs on a POSIX system.
#pragma once

#include <string>

#include "conversion/platform.h"
#include "frontend/inputs.h"

namespace tobrino {

class PosixInputFiles final : public InputFiles {
 public:
  PathKind Kind(const std::string& path) override;
  std::optional<std::vector<FolderEntry>> List(const std::string& folder) override;
};

// The name under which the system files an output path: absolute, with no
// "." or ".." and no doubled "/" in it, so that two spellings of one place
// are known to be one.
std::string PosixOutputName(const std::string& path);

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
  bool Exists(const char* path) override { return files_.Exists(path); }
  std::optional<FileIdentity> IdentityOf(const char* path) override {
    return files_.IdentityOf(path);
  }
  std::unique_ptr<PendingFile> NewFileFor(const char* target, std::string& reason) override;

 private:
  FileSystem& files_;
  std::string folder_;
};

}  // namespace tobrino
