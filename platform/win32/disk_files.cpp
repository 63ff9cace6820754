/*
 * Opens, identifies and reads files through the Win32 API, and hands the making of output files to
 * NewPendingFile. Names arrive as byte strings and are widened before each system call made here.
 * An opened source owns its handle; its sequential Read is built on ReadAt, which leaves the
 * position alone, and the first read error is kept for ReadFailure to put into words.
 */
#include "platform/disk_files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

#include "platform/pending_file.h"
#include "platform/system_reason.h"
#include "platform/transfer.h"
#include "platform/win32/names.h"
#include "platform/win32/wide_names.h"

namespace tobrino {

namespace {

class Win32Source final : public ByteSource {
 public:
  explicit Win32Source(HANDLE file) : file_(file) {}
  ~Win32Source() override { CloseHandle(file_); }

  // Moves the position only by what was read; a failure (-1) or the end (0) leaves it where it
  // was. Read and Move change the position without a lock, so they belong to one thread at a time.
  std::int64_t Read(void* into, std::size_t bytes) override {
    const std::int64_t got = ReadAt(position_, into, bytes);
    if (got > 0) position_ += got;
    return got;
  }

  bool Move(std::int64_t distance) override {
    // A move to before the start is refused and changes nothing. One past the end is accepted, and
    // the next read there gives 0 bytes.
    if (position_ + distance < 0) return false;
    position_ += distance;
    return true;
  }

  std::int64_t Position() override { return position_; }

  std::int64_t Size() override {
    LARGE_INTEGER size;
    // A size that cannot be had is reported as 0, the same as an empty file.
    return GetFileSizeEx(file_, &size) ? size.QuadPart : 0;
  }

  // Every read names its offset, so that several threads can read at once;
  // Read keeps its own position.
  std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) override {
    auto* p = static_cast<char*>(into);
    std::size_t done = 0;
    // Goes on until the request is filled or the file ends, so a short count means the end. With
    // 100 bytes in the file, 20 asked for at offset 90 give 10: the next round starts at 100 and
    // finds nothing.
    while (done < bytes) {
      const DWORD want = static_cast<DWORD>(std::min(bytes - done, kMaxTransfer));
      OVERLAPPED at{};
      const std::uint64_t from = static_cast<std::uint64_t>(offset) + done;
      // The offset travels in two 32-bit halves: 5 GiB is 0x140000000, so Offset gets 0x40000000
      // and OffsetHigh 1.
      at.Offset = static_cast<DWORD>(from);
      at.OffsetHigh = static_cast<DWORD>(from >> 32);
      DWORD got = 0;
      if (!ReadFile(file_, p + done, want, &got, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        // A read that fails is a failure, never the end of the file.
        DWORD none = 0;
        // Only the first failure is stored, as the exchange succeeds only while the value is 0.
        // Since 0 stands for no failure, an error code of 0 is stored as ERROR_READ_FAULT.
        error_.compare_exchange_strong(none, error != 0 ? error : ERROR_READ_FAULT);
        return -1;
      }
      if (got == 0) break;
      done += got;
    }
    return static_cast<std::int64_t>(done);
  }

  std::optional<std::string> ReadFailure() override {
    const DWORD error = error_.load();
    if (error == 0) return std::nullopt;
    return SystemReason(error);
  }

 private:
  HANDLE file_;
  std::int64_t position_ = 0;
  std::atomic<DWORD> error_{0};  // the first failed read's error, of whichever thread
};

}  // namespace

std::unique_ptr<ByteSource> DiskFiles::OpenForReading(const char* path, OpenFailure& failure) {
  // Share mode 0: while the source is open, no one else can open the file to read, write or delete
  // it, and the open fails if another program already has it open for such access.
  const HANDLE file = CreateFileW(win32::WideFromName(path).c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    failure.kind = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                       ? OpenFailure::Kind::kNotFound
                       : OpenFailure::Kind::kOther;
    failure.reason = SystemReason(error);
    return nullptr;
  }
  failure = OpenFailure{};
  return std::make_unique<Win32Source>(file);
}

std::optional<std::string> DiskFiles::Existing(const char* path, Naming naming) {
  DWORD error = ERROR_SUCCESS;
  const std::optional<win32::Resolved> r = win32::Resolve(path, naming, error);
  if (!r || !AskedAbout(r->decision)) return std::nullopt;
  return r->asked;
}

std::optional<FileIdentity> DiskFiles::IdentityOf(const char* path) {
  FileIdentity identity;
  if (!win32::IdentityOfPath(win32::WideFromName(path), identity)) return std::nullopt;
  return identity;
}

bool DiskFiles::MayConvertEarly(const char* wavPath, const char* auPath) {
  const std::wstring wav = win32::WideFromName(wavPath);
  // The device namespace holds pipes and devices, whatever their names.
  if (wav.rfind(L"\\\\.\\", 0) == 0) return false;
  const DWORD attributes = GetFileAttributesW(wav.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return false;
  }
  const std::wstring folder = win32::FolderOf(win32::WideFromName(auPath));
  // A bare name such as out.au has no folder part and goes into the current folder.
  const DWORD there = GetFileAttributesW(folder.empty() ? L"." : folder.c_str());
  return there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::unique_ptr<PendingFile> DiskFiles::NewFileFor(const char* target, Naming naming,
                                                   std::string& reason) {
  return NewPendingFile(target, naming, reason);
}

}  // namespace tobrino
