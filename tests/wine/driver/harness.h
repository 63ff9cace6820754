// What the end-to-end scenarios are made of: reporting, waiting, files, the
// program under test as a process, its windows, message boxes and dialogs,
// and pixels read back from the screen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/expected_texts.h"

namespace wine_e2e {

// What the program must show, byte for byte (compiled to Shift-JIS here).
namespace expected = ::tobrino::expected;

// ---------------------------------------------------------------------------
// Reporting

// Thrown when a scenario cannot go on (a wait timed out, a window is missing).
struct Fatal {
  std::string what;
};

// Thrown when a scenario cannot run here at all (what it needs is missing);
// it then counts as skipped, neither passed nor failed.
struct Skipped {
  std::string why;
};

// Every check prints one line, "ok" or "FAIL", so that the log tells exactly
// what was looked at.
void Expect(bool ok, const std::string& what);
// Compares two byte strings; a mismatch prints both, non-ASCII bytes as \xHH.
void ExpectBytes(const std::string& actual, const std::string& expected, const std::string& what);
void ExpectEq(long long actual, long long expected, const std::string& what);
// Ends the scenario when `ok` is false.
void Require(bool ok, const std::string& what);
void Note(const std::string& what);
int FailureCount();
// Printable form of a byte string: ASCII as it is, other bytes as \xHH.
std::string Show(const std::string& bytes);
std::string Hex(std::uint64_t value);
// Printable form of a UTF-16 text, as Show prints bytes: ASCII as it is, a
// backslash doubled, a line feed as \n, other units as \uXXXX.
std::string ShowWide(const std::wstring& text);
// Compares two UTF-16 texts.
void ExpectWideEq(const std::wstring& actual, const std::wstring& expected,
                  const std::string& what);
// An expected text (Shift-JIS here, see expected_texts.h) as UTF-16, as the
// wide functions give it back on any code page.
std::wstring WideOf(const std::string& expected);

// ---------------------------------------------------------------------------
// Waiting. Polls every `pollMs` (10 ms unless told); a timeout is a Fatal
// naming what was awaited.

inline constexpr DWORD kTimeoutMs = 60000;

void WaitUntil(const std::function<bool()>& done, const std::string& what,
               DWORD timeoutMs = kTimeoutMs, DWORD pollMs = 10);

template <class T>
T WaitFor(const std::function<std::optional<T>()>& probe, const std::string& what,
          DWORD timeoutMs = kTimeoutMs) {
  std::optional<T> result;
  WaitUntil([&] { return (result = probe()).has_value(); }, what, timeoutMs);
  return *result;
}

// ---------------------------------------------------------------------------
// Files (paths in the ANSI code page, or in UTF-16 for names it cannot hold)

std::optional<std::string> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
// The same through the wide functions, for names the code page cannot hold.
std::optional<std::string> ReadWholeFile(const std::wstring& path);
void WriteWholeFile(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Names of the files in a folder, sorted.
std::vector<std::string> ListFolder(const std::string& folder);
std::vector<std::wstring> ListFolder(const std::wstring& folder);
// Expects exactly these files in the folder, in any order.
void ExpectFolderHolds(const std::string& folder, std::vector<std::string> names,
                       const std::string& what);
// Removes the folder with everything in it, then creates it empty.
void MakeEmptyFolder(const std::string& folder);
void RemoveFolder(const std::string& folder);
// Whether two files hold the same bytes, read in chunks (they may be large).
bool SameFileContents(const std::string& a, const std::string& b);
std::int64_t FileSize(const std::string& path);

// ---------------------------------------------------------------------------
// Windows

std::string ClassOf(HWND window);
// The window's own text, as the platform keeps it.
std::string TitleOf(HWND window);
// The text through WM_GETTEXT, which a control of another process answers.
std::string ControlText(HWND control);
// The same through the wide WM_GETTEXT, whatever the code page.
std::wstring ControlWideText(HWND control);
// The window's own text, through GetWindowTextW.
std::wstring WideTitleOf(HWND window);
std::vector<HWND> ChildrenOf(HWND parent);  // direct children only
// The direct child of `parent` with this class (case-insensitive) and id.
HWND FindChild(HWND parent, const char* cls, int id);
RECT WindowRect(HWND window);
// The window's rectangle in the client coordinates of `parent`.
RECT RectIn(HWND window, HWND parent);

// A child control as it must be.
struct ControlSpec {
  int id;
  const char* cls;   // compared regardless of case
  const char* text;  // what the control answers to WM_GETTEXT; nullptr: not compared
  DWORD style;
  RECT rect;  // in the parent's client coordinates
};
// Checks that `parent` has exactly these children, created in this order, each
// with its class, text, style, no extended style, and its place and size; gives
// their handles in that order. `name` names one in the log ("control" gives
// "control 2004: ..."). A missing child ends the scenario.
std::vector<HWND> ExpectControls(HWND parent, const std::vector<ControlSpec>& controls,
                                 const std::string& name);

// ---------------------------------------------------------------------------
// The program under test

class Program {
 public:
  // Starts `exe` with the command line `"exe" commandText`. With `show`, the
  // start-up information carries that show value (STARTF_USESHOWWINDOW).
  Program(const std::string& exe, const std::string& commandText,
          std::optional<WORD> show = std::nullopt);
  // The same with a wide command line, as Explorer starts a program.
  Program(const std::wstring& exe, const std::wstring& commandText);
  // Starts `exe` allowed a single processor from its first instruction on,
  // so that it converts on one thread: a long input then takes long enough
  // for requests to be made while it runs, however fast the machine.
  struct OneProcessor {};
  Program(const std::string& exe, const std::string& commandText, OneProcessor);
  // Starts `exe` in the working folder `folder`, as a command typed in a
  // console window there starts it.
  struct InFolder {
    std::string folder;
  };
  Program(const std::string& exe, const std::string& commandText, const InFolder& where);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  DWORD pid() const { return info_.dwProcessId; }
  bool Exited() const;
  // Waits for the end of the process and gives its exit code.
  DWORD WaitExit(DWORD timeoutMs = kTimeoutMs);
  // Waits until the program waits for input in its message loop.
  void WaitIdle();
  // Every top-level window of the process, visible or not.
  std::vector<HWND> TopWindows() const;
  // The top-level window of the class `cls`; when `visible`, once it shows.
  HWND WaitTopWindow(const char* cls, bool visible = true);
  // The progress window (class AuProg), once it shows. A short run may have
  // hidden it again before it is looked for: then `visible` false.
  HWND WaitProgressWindow(bool visible = true) { return WaitTopWindow("AuProg", visible); }
  // A visible message box of the process (not the Save As dialog).
  HWND WaitMessageBox();
  HWND WaitSaveAsDialog();
  // A visible message box or Save As dialog, if one is showing now.
  HWND VisibleDialog() const;

 private:
  static bool StartedOnceMore(const std::string& what, const std::function<bool()>& start);
  void Start(const std::string& exe, const std::string& commandText, std::optional<WORD> show,
             bool oneProcessor, const char* folder = nullptr);
  PROCESS_INFORMATION info_{};
};

// A visible dialog of the standard class (message boxes and the Save As
// dialog alike).
bool IsVisibleDialog(HWND window);
bool IsMessageBox(HWND window);

// ---------------------------------------------------------------------------
// Message boxes

enum class Icon { kNone, kExclamation, kHand, kAsterisk, kQuestion, kUnknown };
const char* IconName(Icon icon);

struct MessageBoxView {
  HWND window = nullptr;
  HWND owner = nullptr;
  std::string caption;
  std::string text;
  std::vector<int> buttons;  // ids of the visible buttons, ascending
  Icon icon = Icon::kNone;
};

MessageBoxView ReadMessageBox(HWND box);
// The box's text as UTF-16, through the wide WM_GETTEXT.
std::wstring MessageBoxWideText(HWND box);
// Checks caption "Tobrino", the text, the owner (named `ownerName` in the
// log) and what the style value (buttons and icon, as given to MessageBoxA)
// shows.
void ExpectMessageBox(const MessageBoxView& box, HWND owner, const std::string& text, UINT style,
                      const std::string& what, const char* ownerName = "the progress window");
// The same for a text that the ANSI code page cannot hold, read and compared
// as UTF-16.
void ExpectMessageBox(const MessageBoxView& box, HWND owner, const std::wstring& text, UINT style,
                      const std::string& what, const char* ownerName = "the progress window");
// Waits for the program's next message box, checks it as ExpectMessageBox
// does, and gives it.
HWND ExpectBox(Program& program, HWND owner, const std::string& text, UINT style,
               const std::string& what);
// Presses the dialog's button `id` (BM_CLICK) and waits until the dialog has
// gone.
void PressButton(HWND dialog, int id);

// ---------------------------------------------------------------------------
// The Save As dialog

// Its file-name edit control.
HWND FileNameEdit(HWND dialog);
// Types `name` into the file-name field and presses Save.
void SaveAs(HWND dialog, const std::string& name);
void SaveAs(HWND dialog, const std::wstring& name);
// The file-name field's text as UTF-16.
std::wstring FileNameWideText(HWND dialog);

// ---------------------------------------------------------------------------
// Pixels, read back from the screen

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, rows top to bottom
  std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A 32-bit picture in memory with a device context to draw on it.
class PixelCanvas {
 public:
  PixelCanvas(int width, int height);
  ~PixelCanvas();
  PixelCanvas(const PixelCanvas&) = delete;
  PixelCanvas& operator=(const PixelCanvas&) = delete;

  HDC dc() const { return memory_; }
  // Paints the whole picture in one colour, 0xRRGGBB.
  void Fill(std::uint32_t colour);
  // What has been drawn so far.
  Image Pixels() const;

 private:
  int width_;
  int height_;
  HDC memory_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
  void* bits_ = nullptr;
};

Image CaptureScreen(const RECT& area);
// Writes a 24-bit BMP file.
void WriteBmp(const std::string& path, const Image& image);

}  // namespace wine_e2e
