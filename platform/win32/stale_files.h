// The cleanup of dead pending files in a folder, on Windows
// (platform/stale_files.h has the rules).
#pragma once

#include <windows.h>

#include <string>

namespace tobrino::win32 {

// Takes the lock a live run holds on its pending file: true, or false with
// GetLastError (ERROR_LOCK_VIOLATION: another holds it).
bool TakePendingLock(HANDLE file);

// Removes the file open as `file` (with DELETE access) once it is closed.
bool RemoveOnClose(HANDLE file);

// Removes the dead pending files in `folder` (with its separator, or empty).
void SweepFolder(const std::wstring& folder);

}  // namespace tobrino::win32
