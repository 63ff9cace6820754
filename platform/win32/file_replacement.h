// Replacing a file whole on Windows, so that a failure on the way never
// leaves it half written: the AU file the user agreed to replace, and au.ini.
#pragma once

#include <memory>
#include <string>

#include "platform/byte_sink.h"

namespace tobrino::win32 {

struct ReplaceOptions {
  // Flushed to the disk before Close returns.
  bool durable = false;
};

// A file whose bytes take the place of the file at `path` once Close has
// succeeded. Until then, and when a write or the close fails, the file keeps
// its content whole (and is held open without sharing, as writing it
// directly would hold it); a file that was not there stays absent.
//
// The new bytes go to a new file beside the old one, which then takes its
// place with ReplaceFileW, keeping its attributes and security (with a plain
// rename where that cannot be used). A file with several hard links is
// rewritten in place, so that every name keeps seeing it: a copy of the old
// bytes is kept beside it until the write has succeeded, and is put back when
// it fails.
//
// nullptr when the file may not be written: read-only, a folder, held open
// by another program, or in a folder that is missing.
std::unique_ptr<ByteSink> OpenReplacement(const std::wstring& path, const ReplaceOptions& options);

}  // namespace tobrino::win32
