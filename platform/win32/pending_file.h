// The AU file and au.ini on Windows while they are written: a pending file
// (platform/pending_names.h) made in the folder of the file it will become,
// held without sharing and locked (LockFileEx) while the run lives, used
// only through its handle, removed through it when it is not placed. Placed
// over an old file with ReplaceFileW, which keeps its attributes and
// security, where that is one step; under Wine, whose ReplaceFileW renames
// the old file away first, and for a new name or a link under the name, the
// one rename of the handle that MoveFileExW makes, after the new file takes
// the old one's attributes; so that at any moment the name holds the old
// whole file or the new whole one.
#pragma once

#include <memory>
#include <string>

#include "conversion/platform.h"

namespace tobrino::win32 {

// The pending file for `target` (an escaped name), named as `naming` says;
// nullptr, with `reason`, when none can be made. The first time a run makes
// one in a folder, the dead pending files there are removed first.
std::unique_ptr<PendingFile> NewPendingFile(const std::string& target, Naming naming,
                                            std::string& reason);

}  // namespace tobrino::win32
