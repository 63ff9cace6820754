// Folders, patterns and output names on Win32, for names carried as escaped
// ANSI names (platform/win32/wide_names.h).
#pragma once

#include <string>

#include "frontend/inputs.h"

namespace tobrino::win32 {

class Win32InputFiles final : public InputFiles {
 public:
  PathKind Kind(const std::string& path) override;
  std::optional<std::vector<FolderEntry>> List(const std::string& folder) override;
  std::vector<FolderEntry> Match(const std::string& pattern) override;
};

// The name under which the system files an output path: the full path,
// regardless of letter case, so that two spellings of one file are known to
// be one.
std::string Win32OutputName(const std::string& path);

}  // namespace tobrino::win32
