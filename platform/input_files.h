// Folders, patterns and output names on the disk, for the front end's inputs
// (frontend/inputs.h), in the names the conversion carries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frontend/inputs.h"

namespace tobrino {

class DiskInputFiles final : public InputFiles {
 public:
  PathKind Kind(const std::string& path) override;
  std::optional<std::vector<FolderEntry>> List(const std::string& folder) override;
  // Windows: as cmd.exe matches a pattern; elsewhere the shell has.
  std::vector<FolderEntry> Match(const std::string& pattern) override;
};

// The name under which the system files an output path, so that two
// spellings of one place are known to be one: absolute, with no "." or ".."
// and no doubled separator in it (on Windows, regardless of letter case).
std::string OutputNameOf(const std::string& path);

}  // namespace tobrino
