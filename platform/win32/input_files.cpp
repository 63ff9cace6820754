#include "platform/input_files.h"

#include <windows.h>

#include "platform/win32/names.h"
#include "platform/win32/wide_names.h"

namespace tobrino {

using win32::NameCharWidth;
using win32::NameFromWide;
using win32::WideFromName;

namespace {

FolderEntry EntryOf(const WIN32_FIND_DATAW& found) {
  FolderEntry entry;
  entry.name = NameFromWide(found.cFileName);
  const DWORD a = found.dwFileAttributes;
  if (a & FILE_ATTRIBUTE_DIRECTORY) {
    // A junction or a link to a folder is not gone into: it may lead back
    // up the tree.
    entry.kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::kLinkToFolder : EntryKind::kFolder;
  } else {
    entry.kind = (a & FILE_ATTRIBUTE_DEVICE) ? EntryKind::kOther : EntryKind::kFile;
  }
  // What Explorer and cmd.exe leave out of their listings.
  entry.hidden = (a & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
  return entry;
}

// The entries that FindFirstFile finds for `pattern`, "." and ".." left
// out; nullopt when the search fails for another reason than finding none.
std::optional<std::vector<FolderEntry>> Find(const std::string& pattern) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(WideFromName(pattern).c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  std::vector<FolderEntry> entries;
  if (search == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
    return std::nullopt;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") entries.push_back(EntryOf(found));
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) return std::nullopt;
  return entries;
}

}  // namespace

PathKind DiskInputFiles::Kind(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WideFromName(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
      case ERROR_BAD_PATHNAME:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_NETPATH:
      case ERROR_BAD_NET_NAME:
      case ERROR_DIRECTORY:
        return PathKind::kMissing;
      default:
        return PathKind::kOther;
    }
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::kFolder : PathKind::kFile;
}

std::optional<std::vector<FolderEntry>> DiskInputFiles::List(const std::string& folder) {
  // "X:" alone is the drive's current folder, "C:\" a root: a separator
  // after either would change the folder. The last byte may be the second
  // byte of a double-byte character, so the characters are walked.
  bool separated = folder.size() == 2 && folder[1] == ':';
  const auto* bytes = reinterpret_cast<const unsigned char*>(folder.data());
  for (std::size_t i = 0; i < folder.size();) {
    const std::size_t width = NameCharWidth(bytes + i, folder.size() - i);
    if (i + width == folder.size()) {
      separated = separated || (width == 1 && (folder[i] == '\\' || folder[i] == '/'));
    }
    i += width;
  }
  return Find(folder + (separated ? "*" : "\\*"));
}

std::vector<FolderEntry> DiskInputFiles::Match(const std::string& pattern) {
  return Find(pattern).value_or(std::vector<FolderEntry>{});
}

std::string OutputNameOf(const std::string& path) {
  std::wstring full = win32::FullPath(WideFromName(path));
  CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  return NameFromWide(full);
}

}  // namespace tobrino
