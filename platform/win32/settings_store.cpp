// au.ini on Windows: read whole, replaced whole.
#include <windows.h>

#include <string>

#include "platform/disk_files.h"
#include "platform/replacement.h"
#include "platform/system_reason.h"
#include "platform/win32/ui/ui.h"
#include "platform/win32/wide_names.h"
#include "settings_file/settings_store.h"

namespace tobrino {

namespace {

// A missing folder counts like a missing file: either way there are no settings yet, which is not
// an error to report.
bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

// The status tells the outcomes apart: kMissing comes without a reason, kUnreadable with one, and
// kRead may come with empty content when the file has no bytes.
SettingsFileRead ReadSettingsFileStatus(const std::string& path) {
  SettingsFileRead read;
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    read.status = IsMissing(error) ? SettingsFileRead::Status::kMissing
                                   : SettingsFileRead::Status::kUnreadable;
    if (!IsMissing(error)) read.reason = SystemReason(error);
    return read;
  }
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      // The error is taken before CloseHandle, which may overwrite it.
      read.reason = SystemReason(GetLastError());
      CloseHandle(file);
      read.status = SettingsFileRead::Status::kUnreadable;
      // Chunks already appended are dropped: if the second read fails, the first 4096 bytes must
      // not pass for the whole file.
      read.content.clear();
      return read;
    }
    // A successful read of zero bytes marks the end of the file; a short read does not, so the
    // loop goes on after one.
    if (got == 0) break;
    read.content.append(buffer, got);
  }
  CloseHandle(file);
  read.status = SettingsFileRead::Status::kRead;
  return read;
}

bool ReplaceSettingsFile(const std::string& path, std::string_view content, std::string* reason) {
  // au.ini's path comes from the ANSI functions; the files take names.
  const std::string name = win32::NameFromWide(win32::WideFromCodePage(CP_ACP, path));
  DiskFiles files;
  return ReplaceWhole(files, name, content, ReplaceOptions{.durable = true}, reason);
}

std::string_view SettingsFileLineEnd() {
  return "\r\n";
}

}  // namespace tobrino
