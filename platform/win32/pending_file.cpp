#include "platform/win32/pending_file.h"

#include <algorithm>
#include <cwchar>
#include <set>

#include "platform/win32/wide_names.h"

namespace tobrino::win32 {

namespace {

constexpr wchar_t kPrefix[] = L".tobrino-";
constexpr wchar_t kSuffix[] = L".tmp";
constexpr DWORD kMaxTransfer = DWORD{1} << 30;

// The folder part of a path, with its separator: "" for the current folder.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) return path.substr(0, slash + 1);
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);  // "C:voice.au"
  return std::wstring();
}

// The process id in a pending file's name, or 0 when it is not one.
DWORD PidOfPendingName(const std::wstring& name) {
  const std::size_t prefix = std::wcslen(kPrefix);
  const std::size_t suffix = std::wcslen(kSuffix);
  if (name.size() <= prefix + suffix || name.compare(0, prefix, kPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kSuffix) != 0) {
    return 0;
  }
  const std::wstring middle = name.substr(prefix, name.size() - prefix - suffix);
  const std::size_t dash = middle.find(L'-');
  if (dash == 0 || dash == std::wstring::npos || dash + 1 == middle.size()) return 0;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    if (i != dash && (middle[i] < L'0' || middle[i] > L'9')) return 0;
  }
  return static_cast<DWORD>(std::wcstoul(middle.substr(0, dash).c_str(), nullptr, 10));
}

// Files a process left behind before it could remove them (it was ended
// from outside): that process no longer runs, so nothing will name them.
// Each folder is looked through once a run.
void RemoveStale(const std::wstring& folder) {
  // Only the run's thread makes pending files.
  static std::set<std::wstring> done;
  if (!done.insert(folder).second) return;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + kPrefix + L"*-*" + kSuffix).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const DWORD pid = PidOfPendingName(found.cFileName);
    if (pid == 0 || pid == GetCurrentProcessId() ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      continue;
    }
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process != nullptr) {
      CloseHandle(process);
      continue;
    }
    if (GetLastError() == ERROR_INVALID_PARAMETER) DeleteFileW((folder + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

class RenamedFile final : public PendingFile {
 public:
  RenamedFile(HANDLE file, std::wstring path) : file_(file), path_(std::move(path)) {}
  ~RenamedFile() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (!placed_) DeleteFileW(path_.c_str());
  }

  bool Write(const void* data, std::size_t bytes) override {
    if (!Open()) return false;
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes, kMaxTransfer));
      DWORD put = 0;
      if (!WriteFile(file_, p, want, &put, nullptr) || put == 0) {
        error_ = put == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
        return false;
      }
      p += put;
      bytes -= put;
    }
    return true;
  }

  bool ReadBack(std::uint64_t offset, void* into, std::size_t bytes) override {
    if (!Open()) return false;
    auto* p = static_cast<char*>(into);
    while (bytes > 0) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD got = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes, kMaxTransfer));
      if (!ReadFile(file_, p, want, &got, &at) || got == 0) {
        error_ = got == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_HANDLE_EOF : GetLastError();
        return false;
      }
      p += got;
      offset += got;
      bytes -= got;
    }
    return true;
  }

  Placing PutInPlace(const char* path) override {
    const std::wstring target = WideFromName(path);
    Placing placing;
    auto failed = [&](DWORD error) {
      placing.status = Placing::Status::kFailed;
      placing.reason = ReasonOf(error);
      return placing;
    };
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A read-only file is not replaced, whoever asks.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) return failed(ERROR_ACCESS_DENIED);
    if (exists && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // Only a file that may be written, and that no other program holds, is
      // replaced: asked first, so that a replacement that cannot succeed is
      // not tried (and leaves nothing of its own behind).
      const HANDLE old = CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (old == INVALID_HANDLE_VALUE) return failed(GetLastError());
      BY_HANDLE_FILE_INFORMATION info;
      if (GetFileInformationByHandle(old, &info)) placing.otherLinksKept = info.nNumberOfLinks > 1;
      CloseHandle(old);
    }
    if (file_ != INVALID_HANDLE_VALUE) {
      const BOOL closed = CloseHandle(file_);
      file_ = INVALID_HANDLE_VALUE;
      if (!closed) return failed(GetLastError());
    }
    DWORD error = ERROR_SUCCESS;
    if (exists) {
      // ReplaceFileW keeps the old file's attributes and security; where it
      // cannot be used, a plain move over it.
      if (ReplaceFileW(target.c_str(), path_.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                       nullptr)) {
        placed_ = true;
      } else if (MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        placed_ = true;
      } else {
        error = GetLastError();
      }
    } else if (MoveFileExW(path_.c_str(), target.c_str(), 0)) {
      placed_ = true;  // a new name, taken only when nothing has taken it meanwhile
    } else {
      error = GetLastError();
    }
    if (placed_) {
      placing.status = Placing::Status::kPlaced;
      return placing;
    }
    placing.otherLinksKept = false;
    if (error == ERROR_NOT_SAME_DEVICE) {
      placing.status = Placing::Status::kElsewhere;
      return placing;
    }
    return failed(error);
  }

  std::string FailureReason() override { return ReasonOf(error_); }

 private:
  // The file is closed once it has been offered a name; it opens again to go
  // on after a name failed.
  bool Open() {
    if (file_ != INVALID_HANDLE_VALUE) return true;
    file_ = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
      error_ = GetLastError();
      return false;
    }
    LARGE_INTEGER end{};
    SetFilePointerEx(file_, end, nullptr, FILE_END);
    return true;
  }

  HANDLE file_;
  std::wstring path_;
  DWORD error_ = ERROR_SUCCESS;
  bool placed_ = false;
};

}  // namespace

std::string ReasonOf(DWORD error) {
  if (error == ERROR_SUCCESS) return {};
  // The system's words in the user's language, which the ANSI code page need
  // not hold: wide, then a name, as the messages carry them.
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() &&
         (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' ')) {
    reason.pop_back();
  }
  return NameFromWide(reason);
}

bool IdentityOfPath(const std::wstring& path, FileIdentity& identity) {
  // No access asked for, only the file's information: a file that another
  // handle holds without sharing still answers.
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(file, &info) != FALSE;
  CloseHandle(file);
  if (!known) return false;
  identity.volume = info.dwVolumeSerialNumber;
  identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

std::unique_ptr<PendingFile> NewPendingFile(const std::wstring& target, std::string& reason) {
  const std::wstring folder = FolderOf(target);
  RemoveStale(folder);
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = folder + kPrefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter++) + kSuffix;
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return std::make_unique<RenamedFile>(file, name);
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      reason = ReasonOf(error);
      return nullptr;
    }
  }
  reason = ReasonOf(ERROR_FILE_EXISTS);
  return nullptr;
}

}  // namespace tobrino::win32
