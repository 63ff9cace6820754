// The files of the disk, as the conversion reaches them (conversion/platform.h):
// names as the conversion carries them (on Windows escaped names, see
// frontend/escaped_names.h), resolved by the system, never in the program.
// A pending file is made in the folder it will be placed in, opened as a
// folder once; it is used only through what its making opened, private to
// the user from its first byte, and locked while the run lives.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "conversion/platform.h"

namespace tobrino {

class DiskFiles final : public FileSystem {
 public:
  std::unique_ptr<ByteSource> OpenForReading(const char* path, OpenFailure& failure) override;
  std::optional<std::string> Existing(const char* path, Naming naming) override;
  std::optional<FileIdentity> IdentityOf(const char* path) override;
  std::unique_ptr<PendingFile> NewFileFor(const char* target, Naming naming,
                                          std::string& reason) override;
  bool MayConvertEarly(const char* wavPath, const char* auPath) override;
};

}  // namespace tobrino
