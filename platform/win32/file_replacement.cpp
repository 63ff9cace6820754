#include "platform/win32/file_replacement.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace tobrino::win32 {

namespace {

// Largest single ReadFile or WriteFile.
constexpr DWORD kMaxTransfer = DWORD{1} << 30;

bool WriteAll(HANDLE file, const void* data, std::size_t bytes) {
  const auto* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes, kMaxTransfer));
    DWORD put = 0;
    if (!WriteFile(file, p, want, &put, nullptr) || put == 0) return false;
    p += put;
    bytes -= put;
  }
  return true;
}

bool Rewind(HANDLE file) {
  LARGE_INTEGER zero{};
  return SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) != FALSE;
}

// Copies everything from `from` (read from its start) over `to` (emptied).
bool CopyAll(HANDLE from, HANDLE to) {
  if (!Rewind(from) || !Rewind(to) || !SetEndOfFile(to)) return false;
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return false;
    }
    if (got == 0) return true;
    if (!WriteAll(to, buffer.data(), got)) return false;
  }
}

// Creates a new, empty file beside `path` that no one else has (its name is
// `path` with a suffix, so no folder name has to be cut out of the path).
HANDLE CreateBeside(const std::wstring& path, DWORD access, std::wstring& name) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = path + L".~" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++) + L".tmp";
    const HANDLE file =
        CreateFileW(name.c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

class Replacement final : public ByteSink {
 public:
  enum class Mode {
    kReplace,  // writing `beside_`, which takes the place of `target_` on success
    kInPlace,  // writing `target_` itself, emptied; `beside_` holds its old bytes
  };

  Replacement(Mode mode, HANDLE target, std::wstring targetPath, HANDLE beside,
              std::wstring besidePath, bool durable)
      : mode_(mode),
        target_(target),
        targetPath_(std::move(targetPath)),
        beside_(beside),
        besidePath_(std::move(besidePath)),
        durable_(durable) {}

  ~Replacement() override {
    if (!done_) Finish(false);
  }

  bool Write(const void* data, std::size_t bytes) override {
    const bool ok = WriteAll(mode_ == Mode::kReplace ? beside_ : target_, data, bytes);
    failed_ = failed_ || !ok;
    return ok;
  }

  bool Close() override {
    if (done_) return result_;
    return Finish(!failed_);
  }

 private:
  bool Finish(bool ok) {
    done_ = true;
    switch (mode_) {
      case Mode::kReplace:
        if (ok && durable_) ok = FlushFileBuffers(beside_) != FALSE;
        ok = CloseHandle(beside_) && ok;
        if (target_ != INVALID_HANDLE_VALUE) CloseHandle(target_);
        ok = ok && TakePlace();
        if (!ok) DeleteFileW(besidePath_.c_str());
        break;
      case Mode::kInPlace:
        if (ok && durable_) ok = FlushFileBuffers(target_) != FALSE;
        // The old bytes go back when the new ones could not all be written;
        // the copy stays when even that fails, so that they are never lost.
        if (ok || CopyAll(beside_, target_)) {
          CloseHandle(beside_);
          DeleteFileW(besidePath_.c_str());
        } else {
          CloseHandle(beside_);
        }
        ok = CloseHandle(target_) && ok;
        break;
    }
    result_ = ok;
    return ok;
  }

  bool TakePlace() {
    const DWORD flags = REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS;
    if (target_ != INVALID_HANDLE_VALUE &&
        ReplaceFileW(targetPath_.c_str(), besidePath_.c_str(), nullptr, flags, nullptr, nullptr)) {
      return true;
    }
    const DWORD through = durable_ ? MOVEFILE_WRITE_THROUGH : 0;
    return MoveFileExW(besidePath_.c_str(), targetPath_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | through) != FALSE;
  }

  Mode mode_;
  HANDLE target_;  // INVALID_HANDLE_VALUE when there was no file
  std::wstring targetPath_;
  HANDLE beside_;
  std::wstring besidePath_;
  bool durable_;
  bool failed_ = false;
  bool done_ = false;
  bool result_ = false;
};

}  // namespace

std::unique_ptr<ByteSink> OpenReplacement(const std::wstring& path, const ReplaceOptions& options) {
  if (path.empty()) return nullptr;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return nullptr;  // a missing folder, say
    std::wstring besidePath;
    const HANDLE beside = CreateBeside(path, GENERIC_WRITE, besidePath);
    if (beside == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<Replacement>(Replacement::Mode::kReplace, INVALID_HANDLE_VALUE, path,
                                         beside, besidePath, options.durable);
  }
  // Only a file that may be written is replaced.
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return nullptr;
  const HANDLE target = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (target == INVALID_HANDLE_VALUE) return nullptr;

  BY_HANDLE_FILE_INFORMATION info{};
  const bool linked = GetFileInformationByHandle(target, &info) && info.nNumberOfLinks > 1;
  std::wstring besidePath;
  const HANDLE beside = CreateBeside(path, GENERIC_READ | GENERIC_WRITE, besidePath);
  if (beside != INVALID_HANDLE_VALUE && linked) {
    if (!CopyAll(target, beside) || !FlushFileBuffers(beside) || !Rewind(target) ||
        !SetEndOfFile(target)) {
      CloseHandle(beside);
      DeleteFileW(besidePath.c_str());
      CloseHandle(target);
      return nullptr;
    }
    return std::make_unique<Replacement>(Replacement::Mode::kInPlace, target, path, beside,
                                         besidePath, options.durable);
  }
  if (beside != INVALID_HANDLE_VALUE) {
    return std::make_unique<Replacement>(Replacement::Mode::kReplace, target, path, beside,
                                         besidePath, options.durable);
  }
  // No new file can be made beside it: the file is never emptied to be
  // written in place instead.
  CloseHandle(target);
  return nullptr;
}

}  // namespace tobrino::win32
