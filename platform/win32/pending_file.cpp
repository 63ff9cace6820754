// The pending files on Windows: made in the folder of the file they become,
// held without sharing and locked (LockFileEx) while the run lives, used
// only through their handle, removed through it when not placed. Placed
// over an old file with ReplaceFileW, which keeps its attributes and
// security, where that is one step; under Wine, whose ReplaceFileW renames
// the old file away first, and for a new name or a link under the name, the
// one rename of the handle that MoveFileExW makes, after the new file takes
// the old one's attributes; so that at any moment the name holds the old
// whole file or the new whole one.
#include "platform/pending_file.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/pending_names.h"
#include "platform/placing.h"
#include "platform/stale_files.h"
#include "platform/system_reason.h"
#include "platform/transfer.h"
#include "platform/win32/names.h"
#include "platform/win32/stale_files.h"
#include "platform/win32/wide_names.h"

namespace tobrino {

namespace {

using namespace win32;

// Attributes that the new file takes from the one it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives the open file the name `target` in one step, over what is there
// when `replace`; 0 or the system's error.
DWORD RenameTo(HANDLE file, const std::wstring& target, bool replace) {
  const std::wstring full = FullPath(target);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + full.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(full.size() * sizeof(wchar_t));
  std::copy(full.begin(), full.end(), info->FileName);
  const BOOL renamed =
      SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
  return renamed ? ERROR_SUCCESS : GetLastError();
}

// The attributes `old` of the file it replaces that matter, on the open file.
void TakeAttributes(HANDLE file, DWORD old) {
  if (old == INVALID_FILE_ATTRIBUTES || (old & kKeptAttributes) == 0) return;
  FILE_BASIC_INFO basic{};  // times of zero: unchanged
  basic.FileAttributes = (old & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE;
  SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

// The steps of making a pending file, for MakePendingFile.
class WindowsCreation final : public PendingCreation {
 public:
  explicit WindowsCreation(std::wstring folder) : folder_(std::move(folder)) {}

  Made Create(const std::string& name) override {
    path_ = folder_ + std::wstring(name.begin(), name.end());
    file_ = Handle(CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_) return Made::kMade;
    error_ = GetLastError();
    return error_ == ERROR_FILE_EXISTS || error_ == ERROR_ALREADY_EXISTS ? Made::kTaken
                                                                         : Made::kFailed;
  }
  Hold TakeHold() override {
    if (TakePendingLock(file_.get())) return Hold::kHeld;
    return GetLastError() == ERROR_LOCK_VIOLATION ? Hold::kBusy : Hold::kUnsupported;
  }
  bool StillNamed() override {
    FileIdentity own, named;
    return IdentityOfHandle(file_.get(), own) && IdentityOfPath(path_, named) && own == named;
  }
  void Drop() override {
    file_ = Handle();
    error_ = ERROR_FILE_EXISTS;
  }

  Handle TakeFile() { return std::move(file_); }
  const std::wstring& path() const { return path_; }
  DWORD error() const { return error_; }

 private:
  std::wstring folder_;
  std::wstring path_;
  Handle file_;
  DWORD error_ = ERROR_SUCCESS;
};

class DiskPending final : public PendingFile {
 public:
  DiskPending(Handle file, std::wstring path) : file_(std::move(file)), path_(std::move(path)) {}
  ~DiskPending() override {
    if (file_ && !placed_) RemoveOnClose(file_.get());
  }

  bool Write(const void* data, std::size_t bytes) override {
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
      const DWORD want = static_cast<DWORD>(std::min(bytes, kMaxTransfer));
      DWORD put = 0;
      if (!file_ || !WriteFile(file_.get(), p, want, &put, nullptr) || put == 0) {
        error_ = put == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
        return false;
      }
      p += put;
      bytes -= put;
    }
    return true;
  }

  bool ReadBack(std::uint64_t offset, void* into, std::size_t bytes) override;
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t bytes) override;
  Placing PutInPlace(const char* path, Naming naming) override;
  std::string FailureReason() override { return SystemReason(error_); }

  bool MayPlace(const char* path, Naming naming) override {
    DWORD error = ERROR_SUCCESS;
    const std::optional<Resolved> r = Resolve(path, naming, error);
    if (!r) {
      error_ = error;
      return false;
    }
    if (Places(r->decision)) return true;
    error_ = ErrorOfRefusal(r->decision, r->entry);
    return false;
  }

  bool MakeDurable() override {
    if (file_ && FlushFileBuffers(file_.get())) return true;
    error_ = file_ ? GetLastError() : error_;
    return false;
  }

 private:
  // The name over an old file, by ReplaceFileW where that is one step;
  // 0 or the system's error.
  DWORD Replace(const Resolved& r);

  Handle file_;
  std::wstring path_;
  DWORD error_ = ERROR_SUCCESS;
  bool placed_ = false;
};

bool DiskPending::ReadBack(std::uint64_t offset, void* into, std::size_t bytes) {
  auto* p = static_cast<char*>(into);
  while (bytes > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min(bytes, kMaxTransfer));
    if (!file_ || !ReadFile(file_.get(), p, want, &got, &at) || got == 0) {
      error_ = got == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_HANDLE_EOF : GetLastError();
      return false;
    }
    p += got;
    offset += got;
    bytes -= got;
  }
  // A read at an offset moves the file's position: appending goes on at the end.
  LARGE_INTEGER end{};
  return SetFilePointerEx(file_.get(), end, nullptr, FILE_END) != FALSE;
}

bool DiskPending::WriteAt(std::uint64_t offset, const void* data, std::size_t bytes) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD put = 0;
  const bool ok = file_ && bytes <= kMaxTransfer &&
                  WriteFile(file_.get(), data, static_cast<DWORD>(bytes), &put, &at) &&
                  put == bytes;
  if (!ok) error_ = GetLastError();
  LARGE_INTEGER end{};
  return SetFilePointerEx(file_.get(), end, nullptr, FILE_END) && ok;
}

DWORD DiskPending::Replace(const Resolved& r) {
  if (r.entry.kind == Entry::Kind::kFile && !UnderWine()) {
    // ReplaceFileW opens the new file itself, without sharing.
    file_ = Handle();
    if (ReplaceFileW(r.path.c_str(), path_.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                     nullptr)) {
      return ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    // Still pending under its own name: held again, to go on after another name.
    file_ = Handle(CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_) TakePendingLock(file_.get());
    return error;
  }
  if (r.entry.kind == Entry::Kind::kFile) TakeAttributes(file_.get(), r.attributes);
  return RenameTo(file_.get(), r.path, true);
}

Placing DiskPending::PutInPlace(const char* path, Naming naming) {
  DWORD error = ERROR_SUCCESS;
  const std::optional<Resolved> r = Resolve(path, naming, error);
  if (!r) return PlacingFailed(error, path);
  if (std::optional<Placing> not_placed = NotPlaced(r->decision, r->entry, r->asked)) {
    return *not_placed;
  }
  if (!file_) return PlacingFailed(error_, r->shown);
  error = r->decision.step == Decision::Step::kCreate ? RenameTo(file_.get(), r->path, false)
                                                      : Replace(*r);
  if (error == ERROR_NOT_SAME_DEVICE) return PlacingElsewhere(error);
  if (error != ERROR_SUCCESS) return PlacingFailed(error, r->shown);
  placed_ = true;
  file_ = Handle();  // closed only now: the lock held to the last
  return Placing{Placing::Status::kPlaced, {}, r->entry.links > 1, r->shown};
}

// A device the user named.
class HandleOut final : public StraightFile {
 public:
  HandleOut(Handle file, std::string name)
      : StraightFile(std::move(name)), file_(std::move(file)) {}

 private:
  SystemError WriteOut(const void* data, std::size_t bytes) override {
    DWORD put = 0;
    const bool ok = bytes <= kMaxTransfer &&
                    WriteFile(file_.get(), data, static_cast<DWORD>(bytes), &put, nullptr) &&
                    put == bytes;
    return ok ? ERROR_SUCCESS : GetLastError();
  }
  SystemError CloseOut() override { return CloseHandle(file_.Release()) ? 0 : GetLastError(); }

  Handle file_;
};

}  // namespace

std::unique_ptr<PendingFile> NewPendingFile(const std::string& target, Naming naming,
                                            std::string& reason) {
  DWORD error = ERROR_SUCCESS;
  const std::optional<Resolved> r = Resolve(target, naming, error);
  if (!r) {
    reason = SystemReason(error);
    return nullptr;
  }
  if (r->decision.step == Decision::Step::kStraight) {
    Handle device(CreateFileW(r->path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!device) {
      reason = SystemReason(GetLastError());
      return nullptr;
    }
    return std::make_unique<HandleOut>(std::move(device), target);
  }
  // Where nothing is to be written, nothing is made where a link leads.
  const std::wstring folder =
      r->decision.step == Decision::Step::kRefuse ? r->givenFolder : FolderOf(r->path);
  static SweptFolders swept;
  FileIdentity id;
  if (IdentityOfPath(folder.empty() ? L"." : folder, id) && swept.FirstTime(id)) {
    SweepFolder(folder);
  }
  WindowsCreation creation(folder);
  std::string name;
  if (!MakePendingFile(creation, GetCurrentProcessId(), name)) {
    reason = SystemReason(creation.error());
    return nullptr;
  }
  const std::wstring path = creation.path();
  return std::make_unique<DiskPending>(creation.TakeFile(), path);
}

}  // namespace tobrino
