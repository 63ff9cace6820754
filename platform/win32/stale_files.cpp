/*
 * Clears a folder of pending files whose runs have ended, telling them from live ones by whether
 * their lock can be had. SweepFolder hands RemoveStale a WindowsSweep, which does the system calls
 * for it. The handle opened by TakeLock stays in held_ for RemoveLocked, so a removal must follow
 * a kTaken for the same name, with no other TakeLock between.
 */
#include "platform/win32/stale_files.h"

#include "platform/stale_files.h"
#include "platform/win32/names.h"

namespace tobrino::win32 {

namespace {

class WindowsSweep final : public FolderSweep {
 public:
  explicit WindowsSweep(std::wstring folder) : folder_(std::move(folder)) {}

  std::vector<std::string> Names() override {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder_ + L".tobrino-*.tmp").c_str(), &found);
    // A folder that cannot be searched gives an empty list, just as one without matches does.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      // Pending names are ASCII.
      std::string name;
      for (const wchar_t* c = found.cFileName; *c != L'\0'; ++c) {
        // No Windows file name can hold '?', so a name changed here cannot lead to another
        // existing file.
        name += *c < 0x80 ? static_cast<char>(*c) : '?';
      }
      names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }

  Entry Look(const std::string& name) override {
    Entry entry;
    const DWORD a = GetFileAttributesW(Path(name).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return entry;
    entry.kind = (a & FILE_ATTRIBUTE_DIRECTORY)       ? Entry::Kind::kFolder
                 : (a & FILE_ATTRIBUTE_REPARSE_POINT) ? Entry::Kind::kLink
                                                      : Entry::Kind::kFile;
    return entry;
  }

  Lock TakeLock(const std::string& name) override {
    // A live run of this program holds its file without sharing; one of the
    // terminal command, under Wine, holds its lock.
    held_ = Handle(CreateFileW(Path(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // Only a sharing violation shows a holder; other failures, such as a file gone since the
    // listing, give kNone.
    if (!held_) return GetLastError() == ERROR_SHARING_VIOLATION ? Lock::kHeld : Lock::kNone;
    if (TakePendingLock(held_.get())) return Lock::kTaken;
    const DWORD error = GetLastError();
    held_ = Handle();
    return error == ERROR_LOCK_VIOLATION ? Lock::kHeld : Lock::kNone;
  }

  void RemoveLocked(const std::string&) override {
    // Marked while still open and locked, the file goes when the handle closes, so no other run
    // can take it in between.
    RemoveOnClose(held_.get());
    held_ = Handle();
  }

 private:
  std::wstring Path(const std::string& name) const {
    // Widening char by char is right only for ASCII, which Names ensures.
    return folder_ + std::wstring(name.begin(), name.end());
  }

  std::wstring folder_;
  Handle held_;
};

}  // namespace

bool TakePendingLock(HANDLE file) {
  OVERLAPPED at{};
  // The range the terminal command's lock of the same file takes too.
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) !=
         FALSE;
}

bool RemoveOnClose(HANDLE file) {
  FILE_DISPOSITION_INFO remove{TRUE};
  return SetFileInformationByHandle(file, FileDispositionInfo, &remove, sizeof remove) != FALSE;
}

void SweepFolder(const std::wstring& folder) {
  WindowsSweep sweep(folder);
  RemoveStale(sweep, 0);
}

}  // namespace tobrino::win32
