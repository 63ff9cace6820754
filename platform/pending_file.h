// The AU file and au.ini while they are written (conversion/platform.h's
// PendingFile): a pending file (platform/pending_names.h) made in the folder
// of the file it will become, private to the user from its first byte,
// locked while the run lives, used only through what its making opened, and
// given its name in one step relative to that folder once saving is agreed,
// so that a name shows the old whole file or the new whole one at any
// moment, a kill included. A device or a FIFO the user named is written
// straight instead. Each system's body says how (platform/posix,
// platform/win32).
#pragma once

#include <memory>
#include <string>

#include "conversion/platform.h"

namespace tobrino {

// The pending file for `target`, named as `naming` says; nullptr, with
// `reason`, when none can be made. The first time a run makes one in a
// folder, the dead pending files there are removed first
// (platform/stale_files.h).
std::unique_ptr<PendingFile> NewPendingFile(const std::string& target, Naming naming,
                                            std::string& reason);

}  // namespace tobrino
