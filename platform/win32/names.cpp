#include "platform/win32/names.h"

#include <vector>

#include "platform/win32/wide_names.h"

namespace tobrino::win32 {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What stands under `path`, not following a link, and its attributes; false
// with `error` when the folder it would be in is missing.
bool LookAt(const std::wstring& path, Entry& entry, DWORD& attributes, DWORD& error) {
  using Kind = Entry::Kind;
  entry = Entry{};
  const DWORD a = GetFileAttributesW(path.c_str());
  attributes = a;
  if (a == INVALID_FILE_ATTRIBUTES) {
    error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND;
  }
  // A junction or a link to a folder counts as the folder: no file takes its
  // place.
  entry.kind = (a & FILE_ATTRIBUTE_DIRECTORY)       ? Kind::kFolder
               : (a & FILE_ATTRIBUTE_REPARSE_POINT) ? Kind::kLink
               : (a & FILE_ATTRIBUTE_DEVICE)        ? Kind::kDevice
                                                    : Kind::kFile;
  if (entry.kind != Kind::kFile) return true;
  // A read-only file is not replaced, whoever asks; nor one that may not be
  // written or that another program holds, asked first so that a
  // replacement that cannot succeed is not tried.
  if (a & FILE_ATTRIBUTE_READONLY) {
    entry.writeError = ERROR_ACCESS_DENIED;
  } else {
    const Handle old(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (!old) {
      entry.writeError = GetLastError();
    } else if (GetFileInformationByHandle(old.get(), &info)) {
      entry.links = info.nNumberOfLinks;
    }
  }
  entry.writable = entry.writeError == 0;
  return true;
}

// The path the system finds at the end of the link at `path`; empty with
// `error` when it leads nowhere.
std::wstring FinalPath(const std::wstring& path, DWORD& error) {
  const Handle file(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) {
    error = GetLastError();
    return {};
  }
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n =
        GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (n == 0) {
      error = GetLastError();
      return {};
    }
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

// A path of the system's own form as the user writes it: "\\?\C:\x" as
// "C:\x", "\\?\UNC\host\x" as "\\host\x".
std::wstring Plain(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

}  // namespace

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) return path.substr(0, slash + 1);
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);  // "C:voice.au"
  return std::wstring();
}

std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return path;
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return path;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

std::string FullName(const std::string& name) {
  return name.empty() ? name : NameFromWide(FullPath(WideFromName(name)));
}

bool IdentityOfHandle(HANDLE file, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

bool IdentityOfPath(const std::wstring& path, FileIdentity& identity) {
  // No access asked for, only the file's information: a file that another
  // handle holds without sharing still answers.
  const Handle file(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file && IdentityOfHandle(file.get(), identity);
}

std::optional<Resolved> Resolve(const std::string& name, Naming naming, DWORD& error) {
  Resolved r;
  r.path = WideFromName(name);
  r.givenFolder = FolderOf(r.path);
  r.shown = name;
  Reach reach = ReachOf(naming);
  for (int links = 0;; ++links) {
    if (!LookAt(r.path, r.entry, r.attributes, error)) return std::nullopt;
    r.decision = DecideWrite(r.entry, Folder{}, reach, 0);
    if (r.decision.step != Decision::Step::kFollow) {
      if (r.decision.denial != Denial::kNotFound) r.asked = r.shown;
      return r;
    }
    r.asked = r.shown;
    const std::wstring final = links < kMostLinksFollowed ? FinalPath(r.path, error) : L"";
    if (final.empty()) {
      r.decision = Decision{Decision::Step::kRefuse,
                            links < kMostLinksFollowed ? Denial::kNotFound : Denial::kLoop};
      return r;
    }
    r.path = final;
    r.shown = NameFromWide(Plain(final));
    reach = Reach::kThroughLink;
  }
}

bool UnderWine() {
  static const bool wine = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

}  // namespace tobrino::win32
