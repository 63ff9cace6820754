#include "platform/system_reason.h"

#include <windows.h>

#include "platform/win32/wide_names.h"

namespace tobrino {

std::string SystemReason(SystemError error) {
  if (error == ERROR_SUCCESS) return {};
  // The system's words in the user's language, which the ANSI code page need
  // not hold: wide, then a name, as the messages carry them.
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() &&
         (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' ')) {
    reason.pop_back();
  }
  return win32::NameFromWide(reason);
}

// What the system itself says when a file is to take the place of a folder
// or of a device, as of one that may not be written.
const DenialErrors kErrorsOfDenials{ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED,
                                    ERROR_PATH_NOT_FOUND, ERROR_CANT_RESOLVE_FILENAME};

}  // namespace tobrino
