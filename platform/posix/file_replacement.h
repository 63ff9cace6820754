// Replacing a file whole on a POSIX system, so that a failure on the way
// never leaves it half written: the AU file the user agreed to replace, and
// au.ini.
#pragma once

#include <memory>
#include <string>

#include "platform/byte_sink.h"

namespace tobrino {

struct ReplaceOptions {
  // Flushed to the disk, and the folder with it, before Close returns.
  bool durable = false;
};

// A file whose bytes take the place of the file at `path` once Close has
// succeeded. Until then, and when a write or the close fails, the file keeps
// its content whole; a file that was not there stays absent.
//
// The new bytes go to a new file in the same folder that is renamed over the
// old one, keeping its permissions. A symbolic link is followed, so the file
// it names is replaced and the link stays. A file with several hard links is
// rewritten in place, so that every name keeps seeing it: a copy of the old
// bytes is kept beside it until the write has succeeded, and is put back when
// it fails.
//
// nullptr when the file may not be written: read-only, not a regular file,
// or in a folder that is missing.
std::unique_ptr<ByteSink> OpenReplacement(const std::string& path, const ReplaceOptions& options);

}  // namespace tobrino
