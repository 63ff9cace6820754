// The AU file on a POSIX system while it is written: a new file
// ".tobrino-PID-N.tmp" in the target's folder, renamed over the target once
// saving is agreed, so that every name shows an old whole file or the new
// whole one at any moment, a SIGKILL included. A device, a FIFO or a socket
// is written straight instead.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "conversion/platform.h"

namespace tobrino {

// The pending file for `target`; nullptr, with `reason`, when none can be
// made in its folder. Stale files of this pattern in that folder, left by a
// process of the same user that no longer runs, are removed first.
std::unique_ptr<PendingFile> NewPendingFile(const std::string& target, std::string& reason);

// A pending file writing straight to an open descriptor, which it owns (the
// standard output's copy, say); it is in place under `name` from the start.
std::unique_ptr<PendingFile> PendingOnDescriptor(int fd, std::string name);

// The system's words for `error`, in the user's language where the system
// has them.
std::string ReasonOf(int error);

// Whether `name` is a pending file's name: ".tobrino-PID-N.tmp"; `pid` is set.

// The folder of `path`: "." for a bare name.
std::string FolderOf(const std::string& path);

// A new file in `folder` under a pending file's name that no one else has,
// created with `mode` (as the umask leaves it); its path in `name`. -1, with
// errno, on failure.
int CreatePendingIn(const std::string& folder, mode_t mode, std::string& name);
bool IsPendingName(const std::string& name, long& pid);

}  // namespace tobrino
