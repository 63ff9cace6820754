// The window system's calls that the Windows program renders the run's
// intents with, in the window system's own terms (handles, style values,
// answer codes): the Win32 implementation forwards each call unchanged, and
// tests record them. Every text they carry, a path or a message, is in the
// encoding of the program's names (frontend/user_texts.h's NarrowEncoding:
// UTF-8 natively, the escaped names of frontend/escaped_names.h on Windows),
// which the Win32 side hands to the wide functions.
#pragma once

#include <cstdint>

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

// The commands that the window system's dialog handling sends for the dialog
// keys: Enter (IDOK) and Escape (IDCANCEL).
namespace dialog_key {
inline constexpr int kEnter = 1;
inline constexpr int kEscape = 2;
}  // namespace dialog_key

// The settings of the Save As dialog; mirrors the fields of the platform's
// file-name record that the Windows host sets. Every field not listed here is empty.
struct SaveAsRequest {
  WindowRef owner = 0;
  // Pairs of NUL-terminated texts, the list ended by a further NUL.
  const char* filter = nullptr;
  std::uint32_t filterIndex = 0;
  // In: the current name. Out: the chosen name. Always NUL-terminated.
  char* file = nullptr;
  std::uint32_t fileCapacity = 0;
  // nullptr: the dialog's own title, in the system's language.
  const char* title = nullptr;
  std::uint32_t flags = 0;
  const char* defaultExtension = nullptr;
};

inline constexpr std::uint32_t kSaveAsOverwritePrompt = 0x2;  // OFN_OVERWRITEPROMPT
inline constexpr std::uint32_t kSaveAsHideReadOnly = 0x4;     // OFN_HIDEREADONLY
inline constexpr std::uint32_t kSaveAsNoChangeDir = 0x8;      // OFN_NOCHANGEDIR

// Asks the user: modal message boxes and the Save As dialog.
class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  // Shows a modal message box and returns the answer (box::kId...).
  virtual int ShowMessage(WindowRef owner, const char* text, const char* caption,
                          std::uint32_t style) = 0;
  // Shows the Save As dialog. Returns false when no name was chosen; the
  // chosen name is a full path.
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
  // Paints the rectangle (its right and bottom edges outside it) in the
  // progress window's background, as the window paints what no bar covers.
  virtual void Erase(SurfaceRef surface, int left, int top, int right, int bottom) = 0;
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

}  // namespace tobrino
