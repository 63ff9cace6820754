// The AU file on Windows while it is written: a new file
// ".tobrino-PID-N.tmp" in the target's folder, which takes the target's place
// with ReplaceFileW (keeping its attributes and security) or becomes the new
// file with MoveFileExW, once saving is agreed; so that the name shows an old
// whole file or the new whole one at any moment.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "conversion/platform.h"

namespace tobrino::win32 {

// The pending file for `target`; nullptr, with `reason`, when none can be
// made in its folder. Stale files of this pattern in that folder, left by a
// process that no longer runs, are removed first.
std::unique_ptr<PendingFile> NewPendingFile(const std::wstring& target, std::string& reason);

// The system's words for `error`, in its own language, without the line end,
// as a name (frontend/escaped_names.h) so that the messages show them whole.
std::string ReasonOf(DWORD error);

// The volume and index of the file at `path`, through links; false when
// there is none.
bool IdentityOfPath(const std::wstring& path, FileIdentity& identity);

}  // namespace tobrino::win32
