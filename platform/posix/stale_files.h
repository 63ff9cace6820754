// The cleanup of dead pending files in a folder, on a POSIX system
// (platform/stale_files.h has the rules).
#pragma once

namespace tobrino {

// Removes the dead pending files of this user in the folder open as `folder`.
void SweepFolder(int folder);

}  // namespace tobrino
