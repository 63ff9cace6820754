/*
 * Carries out on Win32 what the run asks for through its platform interfaces: dialogs, drawing,
 * the progress window, worker threads and files. Names and dialog texts arrive as escaped ANSI
 * names and become wide strings for the system calls; a name chosen in the save dialog goes the
 * opposite way. Window and drawing handles cross the interfaces as opaque references and are cast
 * back here. A source from OpenForReading owns its file handle and a worker from Start owns its
 * thread, so destroying the object releases what it holds.
 */
#include "platform/win32/win32_host.h"

#include <commdlg.h>
#include <process.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/texts.h"
#include "platform/win32/pending_file.h"
#include "platform/win32/ui/ui.h"
#include "platform/win32/wide_names.h"

namespace tobrino::win32 {

namespace {

HDC ToDc(SurfaceRef s) {
  return reinterpret_cast<HDC>(s);
}
HGDIOBJ ToObject(DrawObjectRef o) {
  return reinterpret_cast<HGDIOBJ>(o);
}
DrawObjectRef FromObject(HGDIOBJ o) {
  return reinterpret_cast<DrawObjectRef>(o);
}

// Largest single ReadFile or WriteFile.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// Owns the handle it is given and closes it when destroyed. The position lives in this object and
// is used by Read, Move and Position without a lock, so those belong to one thread at a time;
// ReadAt does not touch it.
class Win32Source final : public ByteSource {
 public:
  explicit Win32Source(HANDLE file) : file_(file) {}
  ~Win32Source() override { CloseHandle(file_); }

  std::int64_t Read(void* into, std::size_t bytes) override {
    // The position moves by what was really read: a short read advances it that far, and an error
    // or the end of the file leaves it alone.
    const std::int64_t got = ReadAt(position_, into, bytes);
    if (got > 0) position_ += got;
    return got;
  }

  bool Move(std::int64_t distance) override {
    // A move to before the start is refused and changes nothing: from 100, a distance of -101
    // fails and -100 gives 0. A move past the end is accepted, and a later read there returns 0.
    if (position_ + distance < 0) return false;
    position_ += distance;
    return true;
  }

  std::int64_t Position() override { return position_; }

  std::int64_t Size() override {
    LARGE_INTEGER size;
    // A size that cannot be had is reported as 0, the same as for an empty file.
    return GetFileSizeEx(file_, &size) ? size.QuadPart : 0;
  }

  // Every read names its offset, so that several threads can read at once;
  // Read keeps its own position.
  std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) override {
    auto* p = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < bytes) {
      // ReadFile takes a 32-bit count, so a large request is split: 2.5 GiB is read as 1, 1 and
      // 0.5 GiB.
      const DWORD want = static_cast<DWORD>(std::min(bytes - done, kMaxTransfer));
      OVERLAPPED at{};
      const std::uint64_t from = static_cast<std::uint64_t>(offset) + done;
      // The 64-bit offset is passed in two halves: 5 GiB, 0x140000000, becomes 0x40000000 in the
      // low one and 1 in the high one.
      at.Offset = static_cast<DWORD>(from);
      at.OffsetHigh = static_cast<DWORD>(from >> 32);
      DWORD got = 0;
      if (!ReadFile(file_, p + done, want, &got, &at)) {
        // With an offset given, a read at the end of the file fails with ERROR_HANDLE_EOF, which
        // is no error here. If an earlier round brought bytes, those are returned instead and the
        // failure is not reported by this call.
        if (done == 0) return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
        break;
      }
      if (got == 0) break;
      done += got;
    }
    return static_cast<std::int64_t>(done);
  }

 private:
  HANDLE file_;
  std::int64_t position_ = 0;
};

}  // namespace

int Win32Dialogs::ShowMessage(WindowRef owner, const char* text, const char* caption,
                              std::uint32_t style) {
  return MessageBoxW(ToWindow(owner), WideFromName(text).c_str(), WideFromName(caption).c_str(),
                     style);
}

bool Win32Dialogs::ChooseSaveName(const SaveAsRequest& request) {
  // Pairs of texts, each ended by a NUL, the list by a further one.
  std::wstring filter;
  // Walks the list piece by piece until an empty one, which marks its end. "A\0*.a\0\0" gives two
  // pieces; each gets its NUL back, and c_str() supplies the further one.
  for (const char* piece = request.filter; piece != nullptr && *piece != '\0';
       piece += std::strlen(piece) + 1) {
    filter += WideFromName(piece);
    filter += L'\0';
  }
  const std::wstring title = WideFromName(request.title);
  const std::wstring extension = WideFromName(request.defaultExtension);
  // The dialog reads its first suggestion from this buffer and writes the chosen path over it. It
  // starts as zeros, and the copy below leaves the last one in place, so a suggestion cut short is
  // still terminated.
  std::vector<wchar_t> file(request.fileCapacity, L'\0');
  const std::wstring current = WideFromName(request.file);
  std::copy_n(current.begin(), std::min<std::size_t>(current.size(), file.size() - 1),
              file.begin());

  OPENFILENAMEW dialog{};
  dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  dialog.hwndOwner = ToWindow(request.owner);
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = request.filterIndex;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = request.fileCapacity;
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = request.flags;
  dialog.lpstrDefExt = extension.c_str();
  if (!GetSaveFileNameW(&dialog)) return false;
  // The name can grow here, since an escaped character takes five bytes: 259 wide characters with
  // one escape among them need 264 bytes with the NUL, too many for a capacity of 260.
  const std::string chosen = NameFromWide(file.data());
  // The name must fit the request's buffer, as the ANSI dialog's own buffer
  // had to hold it: a longer one counts as no name, as it did there.
  if (chosen.size() + 1 > request.fileCapacity) return false;
  // The request's buffer is written only once the name is known to fit, so a cancelled dialog or a
  // name that is too long leaves it as it was.
  std::memcpy(request.file, chosen.c_str(), chosen.size() + 1);
  return true;
}

SurfaceRef Win32Canvas::GetSurface(WindowRef frame) {
  // Each device context taken here must go back through ReleaseSurface with the same window.
  return reinterpret_cast<SurfaceRef>(GetDC(ToWindow(frame)));
}

void Win32Canvas::ReleaseSurface(WindowRef frame, SurfaceRef surface) {
  ReleaseDC(ToWindow(frame), ToDc(surface));
}

FrameRect Win32Canvas::GetClientRect(WindowRef frame) {
  RECT r{};
  ::GetClientRect(ToWindow(frame), &r);
  return FrameRect{r.left, r.top, r.right, r.bottom};
}

DrawObjectRef Win32Canvas::CreatePen(int style, int width, std::uint32_t colour) {
  return FromObject(::CreatePen(style, width, colour));
}

DrawObjectRef Win32Canvas::CreateSolidBrush(std::uint32_t colour) {
  return FromObject(::CreateSolidBrush(colour));
}

DrawObjectRef Win32Canvas::SelectObject(SurfaceRef surface, DrawObjectRef object) {
  // Returns the object selected before. The caller should select it back before deleting its own
  // pen or brush, since GDI objects must not be deleted while selected.
  return FromObject(::SelectObject(ToDc(surface), ToObject(object)));
}

void Win32Canvas::Rectangle(SurfaceRef surface, int left, int top, int right, int bottom) {
  ::Rectangle(ToDc(surface), left, top, right, bottom);
}

void Win32Canvas::DeleteObject(DrawObjectRef object) {
  ::DeleteObject(ToObject(object));
}

void Win32Window::Pause(std::uint32_t milliseconds) {
  Sleep(milliseconds);
}

void Win32Window::Hide(WindowRef window) {
  ShowWindow(ToWindow(window), SW_HIDE);
}

void Win32Window::EndProgram(WindowRef window) {
  // SendMessage returns only after the window procedure has handled the message, so its WM_DESTROY
  // handling is complete when this call ends.
  SendMessageA(ToWindow(window), WM_DESTROY, 0, 0);
}

void Win32Window::ShowPosition(WindowRef window, int index, int count, const char*) {
  // The window title is UTF-8 and the added digits are ASCII, so the joined text converts as one
  // UTF-8 string.
  const std::string title = std::string(text::kWindowTitle) + " (" + std::to_string(index) + "/" +
                            std::to_string(count) + ")";
  SetWindowTextW(ToWindow(window), WideFromUtf8(title).c_str());
}

namespace {

// Start hands this object to the caller while the thread still uses work_ through a bare pointer.
// The destructor therefore blocks until the work has returned, and the object must not be
// destroyed by that work itself.
class Win32Worker final : public WorkerThread {
 public:
  explicit Win32Worker(std::function<void()> work) : work_(std::move(work)) {}
  ~Win32Worker() override {
    if (handle_ != nullptr) {
      WaitForSingleObject(handle_, INFINITE);
      CloseHandle(handle_);
    }
  }
  bool Begin() {
    const std::uintptr_t h = _beginthreadex(nullptr, 0, &Win32Worker::Body, this, 0, nullptr);
    handle_ = reinterpret_cast<HANDLE>(h);
    return handle_ != nullptr;
  }

 private:
  static unsigned __stdcall Body(void* self) {
    static_cast<Win32Worker*>(self)->work_();
    return 0;
  }
  std::function<void()> work_;
  HANDLE handle_ = nullptr;
};

class Win32ReadyCount final : public ReadyCount {
 public:
  void Raise(std::int64_t count) override {
    AcquireSRWLockExclusive(&lock_);
    // Only a higher count is stored, so raises that arrive out of order cannot take back what a
    // waiter has been told.
    if (count > count_) count_ = count;
    ReleaseSRWLockExclusive(&lock_);
    // Several threads may be waiting for different counts, so all are woken and those not yet
    // served sleep again.
    WakeAllConditionVariable(&changed_);
  }
  void WaitFor(std::int64_t count) override {
    AcquireSRWLockExclusive(&lock_);
    while (count_ < count) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    ReleaseSRWLockExclusive(&lock_);
  }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
  std::int64_t count_ = 0;
};

}  // namespace

std::unique_ptr<WorkerThread> Win32Threads::Start(std::function<void()> work) {
  auto worker = std::make_unique<Win32Worker>(std::move(work));
  // A worker whose thread did not start has a null handle, so destroying it here waits for
  // nothing.
  if (!worker->Begin()) return nullptr;
  return worker;
}

std::unique_ptr<ReadyCount> Win32Threads::NewReadyCount() {
  return std::make_unique<Win32ReadyCount>();
}

int Win32Threads::Concurrency() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // Counts the processors this process may run on, not those of the machine; without a usable mask
  // the answer is 1.
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  int count = 0;
  // Each step removes the lowest set bit, so a mask of 1101 takes three steps.
  for (; process != 0; process &= process - 1) ++count;
  return count;
}

std::unique_ptr<ByteSource> Win32FileSystem::OpenForReading(const char* path,
                                                            OpenFailure& failure) {
  // A share mode of 0 keeps others from opening the file while the source holds it, and makes this
  // call fail if it is already open elsewhere.
  const HANDLE file = CreateFileW(WideFromName(path).c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // The error code is taken before any other call can overwrite it.
    const DWORD error = GetLastError();
    failure.kind = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                       ? OpenFailure::Kind::kNotFound
                       : OpenFailure::Kind::kOther;
    failure.reason = ReasonOf(error);
    return nullptr;
  }
  // Clears whatever an earlier failed attempt left in the caller's `failure`.
  failure = OpenFailure{};
  return std::make_unique<Win32Source>(file);
}

bool Win32FileSystem::Exists(const char* path) {
  // Folders have attributes too, so they count as existing.
  return GetFileAttributesW(WideFromName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<FileIdentity> Win32FileSystem::IdentityOf(const char* path) {
  FileIdentity identity;
  if (!IdentityOfPath(WideFromName(path), identity)) return std::nullopt;
  return identity;
}

std::unique_ptr<PendingFile> Win32FileSystem::NewFileFor(const char* target, std::string& reason) {
  return NewPendingFile(WideFromName(target), reason);
}

std::size_t AnsiCharWidth(const unsigned char* text, std::size_t available) {
  // A lead byte at the end of the text, or just before a NUL, counts as one byte, so stepping by
  // this width never jumps over the terminator.
  return (IsDBCSLeadByte(text[0]) && available >= 2 && text[1] != 0) ? 2 : 1;
}

}  // namespace tobrino::win32
