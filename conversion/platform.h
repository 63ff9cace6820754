// What the conversion needs from the platform, as small interfaces.
//
// Everything speaks in the window system's own terms (handles, style values,
// answer codes), so a Win32 implementation forwards each call unchanged and a
// terminal implementation maps it. Nothing in this directory includes an OS
// header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tobrino {

// Opaque handles of platform objects, passed through unchanged. 0 is "none".
using WindowRef = std::uintptr_t;
using SurfaceRef = std::uintptr_t;
using DrawObjectRef = std::uintptr_t;

// Message box styles and answers, in the window system's values.
namespace box {
inline constexpr std::uint32_t kOk = 0x00;
inline constexpr std::uint32_t kYesNoCancel = 0x03;
inline constexpr std::uint32_t kYesNo = 0x04;
inline constexpr std::uint32_t kIconExclamation = 0x30;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
}  // namespace box

// The settings of the Save As dialog; mirrors the fields of the platform's
// file-name record that the run sets. Every field not listed here is empty.
struct SaveAsRequest {
  WindowRef owner = 0;
  // Pairs of NUL-terminated texts, the list ended by a further NUL.
  const char* filter = nullptr;
  std::uint32_t filterIndex = 0;
  // In: the current name. Out: the chosen name. Always NUL-terminated.
  char* file = nullptr;
  std::uint32_t fileCapacity = 0;
  const char* title = nullptr;
  std::uint32_t flags = 0;
  const char* defaultExtension = nullptr;
};

inline constexpr std::uint32_t kSaveAsOverwritePrompt = 0x2;  // OFN_OVERWRITEPROMPT
inline constexpr std::uint32_t kSaveAsHideReadOnly = 0x4;     // OFN_HIDEREADONLY

// Asks the user: modal message boxes and the Save As dialog.
class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  // Shows a modal message box and returns the answer (box::kId...).
  virtual int ShowMessage(WindowRef owner, const char* text, const char* caption,
                          std::uint32_t style) = 0;
  // Shows the Save As dialog. Returns false when no name was chosen.
  virtual bool ChooseSaveName(const SaveAsRequest& request) = 0;
};

struct FrameRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// Draws in the progress frame: a drawing surface and the few drawing calls the
// bar is made of.
class BarCanvas {
 public:
  virtual ~BarCanvas() = default;
  virtual SurfaceRef GetSurface(WindowRef frame) = 0;
  virtual void ReleaseSurface(WindowRef frame, SurfaceRef surface) = 0;
  virtual FrameRect GetClientRect(WindowRef frame) = 0;
  virtual DrawObjectRef CreatePen(int style, int width, std::uint32_t colour) = 0;
  virtual DrawObjectRef CreateSolidBrush(std::uint32_t colour) = 0;
  // Returns the object that the new one replaces.
  virtual DrawObjectRef SelectObject(SurfaceRef surface, DrawObjectRef object) = 0;
  virtual void Rectangle(SurfaceRef surface, int left, int top, int right, int bottom) = 0;
  virtual void DeleteObject(DrawObjectRef object) = 0;
};

// What the run does to the progress window besides drawing in it.
class ProgressWindowOps {
 public:
  virtual ~ProgressWindowOps() = default;
  virtual void Pause(std::uint32_t milliseconds) = 0;
  virtual void Hide(WindowRef window) = 0;
  // Tells the window to end the program; returns once the window has handled it.
  virtual void EndProgram(WindowRef window) = 0;
  // Tells the user which of several files is being converted (`index` from
  // 1 of `count`); never called for a single file.
  virtual void ShowPosition(WindowRef window, int index, int count, const char* path) = 0;
};

// A file opened for reading.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `bytes` bytes; fewer only at the end of the file or on a
  // failure. Returns the number read, or -1 when nothing could be read.
  virtual std::int64_t Read(void* into, std::size_t bytes) = 0;
  // Moves relative to the current position. Returns false when the position
  // cannot be moved there (before the start of the file, say).
  virtual bool Move(std::int64_t distance) = 0;
  // The current position and the size of the file, in bytes.
  virtual std::int64_t Position() = 0;
  virtual std::int64_t Size() = 0;
  // Reads up to `bytes` bytes from `offset`, apart from the current position;
  // several threads may read at once. Returns the number read (fewer only at
  // the end of the file or on a failure), or -1 when nothing could be read.
  virtual std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) = 0;
};

// A file opened for writing.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Returns true only when every byte was written.
  virtual bool Write(const void* data, std::size_t bytes) = 0;
  // Closes the file; false when the close reports a failure. The destructor
  // closes a file that was not closed.
  virtual bool Close() = 0;
};

enum class OpenFailure { kNone, kNotFound, kOther };

// Opens, creates and removes files. Paths are NUL-terminated byte strings in
// the platform's own encoding.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading, without sharing.
  virtual std::unique_ptr<ByteSource> OpenForReading(const char* path, OpenFailure& failure) = 0;
  // Creates an empty file only when none of that name exists, and closes it.
  virtual bool CreateNew(const char* path) = 0;
  // Creates a file for writing or empties an existing one, without sharing.
  // `existed` tells whether a file of that name was there before.
  virtual std::unique_ptr<ByteSink> CreateAlways(const char* path, bool& existed) = 0;
  virtual bool Remove(const char* path) = 0;
};

// A thread started by Threads::Start. Destroying it waits until its work has
// returned.
class WorkerThread {
 public:
  virtual ~WorkerThread() = default;
};

// A count that one thread raises and other threads wait for. Everything the
// raising thread wrote before Raise is visible to a waiter once WaitFor
// returns.
class ReadyCount {
 public:
  virtual ~ReadyCount() = default;
  // Raises the count to `count` (a lower one leaves it as it is) and wakes
  // the waiters.
  virtual void Raise(std::int64_t count) = 0;
  // Returns once the count is at least `count`.
  virtual void WaitFor(std::int64_t count) = 0;
};

// Starting threads and waiting between them, as the platform does it.
class Threads {
 public:
  virtual ~Threads() = default;
  // Runs `work` on a thread of its own; nullptr when no thread can be had.
  virtual std::unique_ptr<WorkerThread> Start(std::function<void()> work) = 0;
  // How many threads of this process can run at the same time (the
  // processors it may use), at least 1.
  virtual int Concurrency() = 0;
  virtual std::unique_ptr<ReadyCount> NewReadyCount() = 0;
};

// The number of bytes of the character that starts at `text`, in the
// platform's multibyte encoding; `available` bytes follow, at least 1.
using CharWidthFn = std::size_t (*)(const unsigned char* text, std::size_t available);

std::size_t ShiftJisCharWidth(const unsigned char* text, std::size_t available);
std::size_t Utf8CharWidth(const unsigned char* text, std::size_t available);

// Everything the run reaches the platform through.
struct RunPlatform {
  UserDialogs& dialogs;
  BarCanvas& canvas;
  ProgressWindowOps& window;
  FileSystem& files;
  Threads& threads;
  CharWidthFn charWidth;
};

}  // namespace tobrino
