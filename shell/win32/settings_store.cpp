// au.ini on Windows: read whole, replaced whole through a new file in the same
// folder that MoveFileExA renames over the old one once it is complete.
#include <windows.h>

#include <string>

#include "shell/settings_store.h"

namespace tobrino {

namespace {

// A folder that does not exist counts the same as a file that does not, so a first start without
// either reads as kMissing and not as kUnreadable.
bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD put = 0;
    if (!WriteFile(file, bytes.data(), chunk, &put, nullptr) || put == 0) return false;
    bytes.remove_prefix(put);
  }
  return true;
}

// Creates a new, empty file beside `path` (its name is `path` with a suffix,
// so no folder name has to be cut out of a multibyte path).
HANDLE CreateTemporary(const std::string& path, std::string& name) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = path + ".~" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) +
           ".tmp";
    const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

// Appends blocks of up to 4096 bytes until a read succeeds with zero bytes, which marks the end:
// 5000 bytes arrive as 4096, 904 and 0. An empty file is therefore kRead with empty content,
// distinct from kMissing.
SettingsFileRead ReadSettingsFileStatus(const std::string& path) {
  SettingsFileRead read;
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    read.status = IsMissing(GetLastError()) ? SettingsFileRead::Status::kMissing
                                            : SettingsFileRead::Status::kUnreadable;
    return read;
  }
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      CloseHandle(file);
      read.status = SettingsFileRead::Status::kUnreadable;
      // Blocks read before the failure are dropped, so a caller cannot take half the settings for
      // the whole.
      read.content.clear();
      return read;
    }
    if (got == 0) break;
    read.content.append(buffer, got);
  }
  CloseHandle(file);
  read.status = SettingsFileRead::Status::kRead;
  return read;
}

bool ReplaceSettingsFile(const std::string& path, std::string_view content) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Only a file that may be written is replaced.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
  } else if (!IsMissing(GetLastError())) {
    return false;
  }

  std::string temporary;
  const HANDLE file = CreateTemporary(path, temporary);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(file, content) && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  ok = ok && MoveFileExA(temporary.c_str(), path.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileA(temporary.c_str());
  return ok;
}

std::string_view SettingsFileLineEnd() {
  return "\r\n";
}

}  // namespace tobrino
