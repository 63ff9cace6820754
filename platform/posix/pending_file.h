// The AU file and au.ini on a POSIX system while they are written: a pending
// file (platform/pending_names.h) made in the folder of the file it will
// become, opened once with O_EXCL and O_NOFOLLOW, mode 0600, given the old
// file's owner, group and mode before its first byte, locked while the run
// lives, used only through its descriptor (the header set right with pwrite)
// and placed with renameat relative to that folder's descriptor, so that a
// name shows the old whole file or the new whole one at any moment, a
// SIGKILL included. A device or a FIFO the user named is written straight.
#pragma once

#include <memory>
#include <string>

#include "conversion/platform.h"

namespace tobrino {

// The pending file for `target`, named as `naming` says; nullptr, with
// `reason`, when none can be made. The first time a run makes one in a
// folder, the dead pending files of this user there are removed first.
std::unique_ptr<PendingFile> NewPendingFile(const std::string& target, Naming naming,
                                            std::string& reason);

// A pending file writing straight to an open descriptor, which it owns (the
// standard output's copy, say); it is in place under `name` from the start.
std::unique_ptr<PendingFile> PendingOnDescriptor(int fd, std::string name);

// Takes the lock that a live run holds on its pending file: 0, or errno
// (EAGAIN or EACCES: another holds it).
int TakePendingLock(int fd);

}  // namespace tobrino
