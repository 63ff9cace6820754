/*
 * Drives a separate program from outside, through its process handle, its windows and the files it
 * leaves, and records how that compares with what a test expects. A Program starts the process,
 * finds its windows by polling and kills it if it is still running when the object dies. Message
 * boxes are first read into a MessageBoxView and then compared part by part, the icon by drawing
 * candidates on a PixelCanvas and matching them with a screen capture. Failed checks add to one
 * shared counter and let the test go on; a broken precondition or a timeout throws Fatal and ends
 * it.
 */
#include "harness.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace wine_e2e {

// ---------------------------------------------------------------------------
// Reporting

namespace {
int g_failures = 0;
// Set during static initialisation, so the times in the log count from before main runs.
const ULONGLONG g_start = GetTickCount64();

// Seconds since the driver started, to show where the time goes.
double Elapsed() {
  return static_cast<double>(GetTickCount64() - g_start) / 1000.0;
}
}  // namespace

// Makes bytes readable in the log and keeps different strings different: the backslash is doubled,
// so a real line feed (\n) cannot be mistaken for a backslash followed by the letter n (\\n).
// Bytes outside printable ASCII become two hex digits, such as \x82.
std::string Show(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    // Without the cast a byte of 0x80 or more would be negative where char is signed, and would be
    // printed as a sign-extended int.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && u != '\\') {
      out += c;
    } else if (u == '\\') {
      out += "\\\\";
    } else if (u == '\n') {
      out += "\\n";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

std::string Hex(std::uint64_t value) {
  // Room for the longest result: "0x", 16 digits and the terminator make 19 characters.
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// Records one check and returns either way, so that a single run reports several failures. It
// flushes at once to keep the log complete up to this point if the driver is killed or hangs
// later.
void Expect(bool ok, const std::string& what) {
  std::printf("%s %6.2f %s\n", ok ? "  ok  " : "  FAIL", Elapsed(), what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failures;
}

// On a mismatch both values go on lines of their own, one above the other, so that the differing
// byte can be found by eye.
void ExpectBytes(const std::string& actual, const std::string& expected, const std::string& what) {
  if (actual == expected) {
    Expect(true, what + ": \"" + Show(actual) + "\"");
    return;
  }
  Expect(false, what + "\n           got      \"" + Show(actual) + "\"\n           expected \"" +
                    Show(expected) + "\"");
}

void ExpectEq(long long actual, long long expected, const std::string& what) {
  Expect(actual == expected,
         what + ": " + std::to_string(actual) +
             (actual == expected ? "" : " (expected " + std::to_string(expected) + ")"));
}

// For conditions that the following steps depend on. The failure is logged and counted through
// Expect before Fatal unwinds the scenario.
void Require(bool ok, const std::string& what) {
  Expect(ok, what);
  if (!ok) throw Fatal{what};
}

void Note(const std::string& what) {
  std::printf("  note %6.2f %s\n", Elapsed(), what.c_str());
  std::fflush(stdout);
}

// Counts failed Expect calls, including those made by Require. A Fatal thrown directly, as
// WaitUntil does on a timeout, is not in this number.
int FailureCount() {
  return g_failures;
}

// ---------------------------------------------------------------------------
// Waiting

void WaitUntil(const std::function<bool()>& done, const std::string& what, DWORD timeoutMs,
               DWORD pollMs) {
  // The condition is tested before the clock, so one that already holds returns without sleeping,
  // and it is tested at least once even with a timeout of 0. The wait may overrun the timeout by
  // about one poll interval plus the time the condition itself takes.
  const ULONGLONG start = GetTickCount64();
  while (!done()) {
    if (GetTickCount64() - start > timeoutMs) {
      throw Fatal{"timed out after " + std::to_string(timeoutMs / 1000) + " s waiting for " + what};
    }
    Sleep(pollMs);
  }
}

// ---------------------------------------------------------------------------
// Files

namespace {

// Takes over the handle and closes it. An invalid handle gives nullopt, whereas an empty file
// gives an empty string, so callers can tell a missing file from an empty one.
std::optional<std::string> ReadOpened(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

// Takes over the handle. It is closed before the result is judged, so that the throw does not
// leave the file open.
void WriteCreated(HANDLE file, const std::string& bytes, const std::string& name) {
  if (file == INVALID_HANDLE_VALUE) throw Fatal{"cannot create " + name};
  DWORD put = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(file);
  if (!ok || put != bytes.size()) throw Fatal{"cannot write " + name};
}

}  // namespace

// Sharing for writing as well lets this open a file that another process still has open for
// writing, provided that process shares reading.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  return ReadOpened(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  return ReadOpened(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Replaces an existing file of that name, and shares nothing while the bytes are being written.
void WriteWholeFile(const std::string& path, const std::string& bytes) {
  WriteCreated(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr),
               bytes, path);
}

void WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  WriteCreated(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr),
               bytes, ShowWide(path));
}

// True for folders as well as files; RemoveFolder and MakeEmptyFolder rely on that.
bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Gives the names of files and subfolders, without their path, sorted so that comparisons do not
// depend on the order in which the file system returns them. A folder that cannot be searched
// gives an empty list, just like an empty folder.
std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::wstring> ListFolder(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// The match is exact: an extra entry fails as much as a missing one. The expected names are taken
// by value so that they can be sorted here, and callers may list them in any order.
void ExpectFolderHolds(const std::string& folder, std::vector<std::string> names,
                       const std::string& what) {
  std::sort(names.begin(), names.end());
  const std::vector<std::string> found = ListFolder(folder);
  auto join = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& n : list) {
      if (!text.empty()) text += ", ";
      text += Show(n);
    }
    return text;
  };
  Expect(found == names, what + ": files " + join(found) +
                             (found == names ? "" : " (expected " + join(names) + ")"));
}

// Empties the folder depth first, because RemoveDirectoryA only removes an empty one. Failed
// deletions are not reported here; MakeEmptyFolder finds what was left behind by listing the
// folder afterwards.
void RemoveFolder(const std::string& folder) {
  if (!FileExists(folder)) return;
  for (const std::string& name : ListFolder(folder)) {
    const std::string path = folder + "\\" + name;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveFolder(path);
    } else {
      // DeleteFileA refuses a read-only file, so the attributes are reset first.
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path.c_str());
    }
  }
  RemoveDirectoryA(folder.c_str());
}

void MakeEmptyFolder(const std::string& folder) {
  // The search starts at index 3, behind a drive prefix such as "C:\". For "C:\a\b" it finds the
  // backslash at 4 and creates "C:\a", then finds no more, and substr with npos yields the whole
  // path for the last folder. Creating a folder that already exists merely fails, which is
  // harmless.
  RemoveFolder(folder);
  // Creates every missing folder on the way.
  for (std::size_t at = folder.find('\\', 3);; at = folder.find('\\', at + 1)) {
    CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
    if (at == std::string::npos) break;
  }
  // The existence test is needed too, since ListFolder returns an empty list for a folder that
  // could not be created.
  if (!ListFolder(folder).empty() || !FileExists(folder)) throw Fatal{"cannot empty " + folder};
}

// Returns -1 when the attributes cannot be read, which keeps a missing file apart from an empty
// one of size 0.
std::int64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // The size comes in two 32-bit halves; the high one is widened before the shift. High 1 and low
  // 0 give 4294967296.
  return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Compares in blocks of 1 MiB, so large files need not fit in memory. A file that cannot be opened
// or read makes the result false, even if neither file exists.
bool SameFileContents(const std::string& a, const std::string& b) {
  const HANDLE fa = CreateFileA(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE fb = CreateFileA(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  bool same = fa != INVALID_HANDLE_VALUE && fb != INVALID_HANDLE_VALUE;
  std::vector<char> ba(1 << 20);
  std::vector<char> bb(1 << 20);
  while (same) {
    DWORD ga = 0;
    DWORD gb = 0;
    // Unequal block lengths reveal unequal file sizes: with 1.5 MiB against 1 MiB the first blocks
    // may match, but the second reads give 524288 and 0 bytes. When both reads give 0 bytes,
    // memcmp compares nothing, the result stays true and the loop ends below.
    same = ReadFile(fa, ba.data(), static_cast<DWORD>(ba.size()), &ga, nullptr) &&
           ReadFile(fb, bb.data(), static_cast<DWORD>(bb.size()), &gb, nullptr) && ga == gb &&
           std::memcmp(ba.data(), bb.data(), ga) == 0;
    if (ga == 0) break;
  }
  if (fa != INVALID_HANDLE_VALUE) CloseHandle(fa);
  if (fb != INVALID_HANDLE_VALUE) CloseHandle(fb);
  return same;
}

// ---------------------------------------------------------------------------
// Windows

std::string ClassOf(HWND window) {
  char name[256] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TitleOf(HWND window) {
  char text[2048] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// GetWindowText, as used by TitleOf, does not fetch the text of a control in another process, so
// WM_GETTEXT is sent instead. The 10 s limit keeps a hung program from blocking the driver; the
// text is then empty.
std::string ControlText(HWND control) {
  char text[2048] = {};
  DWORD_PTR result = 0;
  SendMessageTimeoutA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                      10000, &result);
  return text;
}

// Lists direct children only, in Z order from the top. Child windows are added at the bottom of
// that order, so it is also their order of creation unless something has moved them;
// ExpectControls builds on this.
std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

// Both the id and the class must match, since ids need not be unique in a dialog. Window class
// names are not case-sensitive, hence lstrcmpiA.
HWND FindChild(HWND parent, const char* cls, int id) {
  for (const HWND child : ChildrenOf(parent)) {
    if (GetDlgCtrlID(child) == id && lstrcmpiA(ClassOf(child).c_str(), cls) == 0) return child;
  }
  return nullptr;
}

RECT WindowRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// Converts from screen coordinates to the parent's client coordinates, treating the rectangle as
// two points: left/top and right/bottom.
RECT RectIn(HWND window, HWND parent) {
  RECT r = WindowRect(window);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Checks the children against the list in number, creation order, class, text, styles and
// position. A missing control ends the scenario, because its handle is needed for the rest; other
// differences are only counted. The handles come back in the order of `controls`.
std::vector<HWND> ExpectControls(HWND parent, const std::vector<ControlSpec>& controls,
                                 const std::string& name) {
  const std::vector<HWND> order = ChildrenOf(parent);
  ExpectEq(static_cast<long long>(order.size()), static_cast<long long>(controls.size()),
           "number of " + name + "s");
  std::vector<HWND> handles;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const ControlSpec& c = controls[i];
    const std::string what = name + " " + std::to_string(c.id);
    const HWND child = GetDlgItem(parent, c.id);
    Require(child != nullptr, what + " exists");
    handles.push_back(child);
    // The index is tested first because the parent may have fewer children than the list has
    // entries.
    Expect(i < order.size() && order[i] == child,
           what + ": created as number " + std::to_string(i + 1) + " among the children");
    Expect(lstrcmpiA(ClassOf(child).c_str(), c.cls) == 0, what + ": class " + ClassOf(child));
    // A null text in the list means that this control's text is not checked.
    if (c.text) ExpectBytes(ControlText(child), c.text, what + ": text");
    const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    ExpectEq(style, c.style, what + ": style " + Hex(style));
    ExpectEq(GetWindowLongA(child, GWL_EXSTYLE), 0, what + ": extended style");
    const RECT r = RectIn(child, parent);
    Expect(EqualRect(&r, &c.rect) != FALSE,
           what + ": at (" + std::to_string(r.left) + "," + std::to_string(r.top) + ") " +
               std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top));
  }
  return handles;
}

// ---------------------------------------------------------------------------
// The program under test

// Wine's own CreateProcess now and then refuses a start before the program
// has run at all (error 1359 on a loaded machine): such a start is tried once
// more, and the log says so. A program that started is never started again.
bool Program::StartedOnceMore(const std::string& what, const std::function<bool()>& start) {
  if (start()) return true;
  // Read before Note, whose output calls could replace the last error. If the second try fails as
  // well, the caller's own GetLastError call reports that try.
  const DWORD error = GetLastError();
  Note("the start of " + what + " was refused before it ran (error " + std::to_string(error) +
       "); it is tried once more");
  Sleep(500);
  return start();
}

Program::Program(const std::string& exe, const std::string& commandText, std::optional<WORD> show) {
  Start(exe, commandText, show, false);
}

// The unnamed parameter carries no value; it only selects this overload.
Program::Program(const std::string& exe, const std::string& commandText, OneProcessor) {
  Start(exe, commandText, std::nullopt, true);
}

Program::Program(const std::string& exe, const std::string& commandText, const InFolder& where) {
  Start(exe, commandText, std::nullopt, false, where.folder.c_str());
}

// Common part of the narrow constructors. The executable's path is quoted so that spaces in it do
// not split it, while the command text is appended exactly as given; any quotes it needs must
// already be in it.
void Program::Start(const std::string& exe, const std::string& commandText,
                    std::optional<WORD> show, bool oneProcessor, const char* folder) {
  std::string commandLine = "\"" + exe + "\" " + commandText;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // The show value counts only with STARTF_USESHOWWINDOW set; without it the program gets the
  // default one.
  if (show) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = *show;
  }
  // Started suspended, so that the processor limit is in place before the program's first
  // instruction runs.
  const DWORD flags = oneProcessor ? CREATE_SUSPENDED : 0;
  const bool started = StartedOnceMore(exe, [&] {
    return CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr,
                          folder, &startup, &info_) != FALSE;
  });
  if (!started) {
    throw Fatal{"cannot start " + exe + " (error " + std::to_string(GetLastError()) + ")"};
  }
  if (oneProcessor) {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // The mask keeps the lowest set bit of the allowed processors: for binary 1100, ~process + 1
    // ends in 0100, and the AND leaves 0100. Taking a bit from the process's own mask ensures that
    // the processor is one it may use.
    const bool limited = GetProcessAffinityMask(info_.hProcess, &process, &system) &&
                         SetProcessAffinityMask(info_.hProcess, process & (~process + 1));
    // The main thread waits for this call; without it the program would never run and later waits
    // would time out.
    ResumeThread(info_.hThread);
    if (!limited) throw Fatal{"cannot limit " + exe + " to one processor"};
  }
  Note("started: " + Show(commandLine) +
       (show ? ", start-up show value " + std::to_string(*show) : "") +
       (oneProcessor ? ", on one processor" : ""));
}

Program::Program(const std::wstring& exe, const std::wstring& commandText) {
  std::wstring commandLine = L"\"" + exe + L"\" " + commandText;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  const bool started = StartedOnceMore("the program", [&] {
    return CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &info_) != FALSE;
  });
  if (!started) {
    throw Fatal{"cannot start the program (error " + std::to_string(GetLastError()) + ")"};
  }
  Note("started with a wide command line of " + std::to_string(commandLine.size()) + " units");
}

// Also runs when a Fatal unwinds the scenario, so that no test leaves its program running with
// files open.
Program::~Program() {
  if (!Exited()) {
    TerminateProcess(info_.hProcess, 99);
    // TerminateProcess only starts the termination. Waiting for the end lets the process release
    // its files before the scenario's folder is cleaned up.
    WaitForSingleObject(info_.hProcess, 10000);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
}

// Asks the handle rather than the exit code, because a running process reports STILL_ACTIVE (259),
// which a program could also return as its code.
bool Program::Exited() const {
  return WaitForSingleObject(info_.hProcess, 0) == WAIT_OBJECT_0;
}

DWORD Program::WaitExit(DWORD timeoutMs) {
  WaitUntil([&] { return Exited(); }, "the program to exit", timeoutMs);
  // Fetched only after the process has ended, when the code is final.
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

// WaitForInputIdle returns 0 on success, WAIT_TIMEOUT, or WAIT_FAILED for a process it cannot wait
// on; the last two end the scenario with different messages.
void Program::WaitIdle() {
  const DWORD waited = WaitForInputIdle(info_.hProcess, kTimeoutMs);
  if (waited == WAIT_TIMEOUT) throw Fatal{"timed out waiting for the program to wait for input"};
  if (waited != 0) throw Fatal{"the program cannot be waited for (" + Hex(waited) + ")"};
}

namespace {

// Passed to CollectTop through LPARAM, since EnumWindows takes a plain function pointer: the
// process id goes in and the matching windows come out.
struct EnumState {
  DWORD pid;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectTop(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == state->pid) state->windows.push_back(window);
  // TRUE keeps the enumeration going; FALSE would stop it at this window.
  return TRUE;
}

}  // namespace

// A snapshot of the process's top-level windows, hidden ones included. A window may be gone by the
// time its handle is used.
std::vector<HWND> Program::TopWindows() const {
  EnumState state{info_.dwProcessId, {}};
  EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&state));
  return state.windows;
}

// "#32770" is the system's class for dialogs. Message boxes and the Save As dialog share it, so
// callers need a further test to tell them apart.
bool IsVisibleDialog(HWND window) {
  return IsWindowVisible(window) && ClassOf(window) == "#32770";
}

// The message text's static control, with id 0xFFFF, marks a message box among the dialogs.
bool IsMessageBox(HWND window) {
  return IsVisibleDialog(window) && FindChild(window, "Static", 0xFFFF) != nullptr;
}

// With `visible` false a hidden window is accepted too. The windows are searched before the exit
// is tested, and a program that has ended raises Fatal at once instead of using up the whole
// timeout.
HWND Program::WaitTopWindow(const char* cls, bool visible) {
  return WaitFor<HWND>(
      [&]() -> std::optional<HWND> {
        for (const HWND w : TopWindows()) {
          if ((IsWindowVisible(w) || !visible) && ClassOf(w) == cls) return w;
        }
        if (Exited()) throw Fatal{std::string("the program exited without a window ") + cls};
        return std::nullopt;
      },
      std::string("a window of class ") + cls);
}

// Looks once without waiting and takes a dialog of either kind; nullptr means that none is showing
// at this moment.
HWND Program::VisibleDialog() const {
  for (const HWND w : TopWindows()) {
    if (IsVisibleDialog(w)) return w;
  }
  return nullptr;
}

HWND Program::WaitMessageBox() {
  return WaitFor<HWND>(
      [&]() -> std::optional<HWND> {
        for (const HWND w : TopWindows()) {
          if (IsMessageBox(w)) return w;
        }
        if (Exited()) throw Fatal{"the program exited instead of showing a message box"};
        return std::nullopt;
      },
      "a message box");
}

HWND Program::WaitSaveAsDialog() {
  return WaitFor<HWND>(
      [&]() -> std::optional<HWND> {
        for (const HWND w : TopWindows()) {
          // Requiring the file-name field skips a dialog that is visible but not yet filled, so
          // SaveAs finds the field afterwards.
          if (IsVisibleDialog(w) && !IsMessageBox(w) && FileNameEdit(w)) return w;
        }
        if (Exited()) throw Fatal{"the program exited instead of showing the Save As dialog"};
        return std::nullopt;
      },
      "the Save As dialog");
}

// ---------------------------------------------------------------------------
// Message boxes

namespace {

constexpr int kMessageBoxIconId = 1088;
constexpr int kMessageBoxTextId = 0xFFFF;

// The icon shown in the message box, told by its pixels: the standard icons
// are drawn here over the box's background (the icon's transparent corner)
// and compared pixel by pixel with the screen, until one matches: the box may
// still be painting when it is first seen.
Icon IdentifyIcon(HWND box) {
  const HWND control = FindChild(box, "Static", kMessageBoxIconId);
  // No icon control, a hidden one, one without an icon handle or one of zero size all count as "no
  // icon" and return without the waiting below.
  if (!control || !IsWindowVisible(control)) return Icon::kNone;
  DWORD_PTR handle = 0;
  SendMessageTimeoutA(control, STM_GETICON, 0, 0, SMTO_NORMAL, 10000, &handle);
  if (handle == 0) return Icon::kNone;
  const RECT r = WindowRect(control);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return Icon::kNone;

  struct Candidate {
    Icon icon;
    LPCSTR id;
  };
  const Candidate candidates[] = {{Icon::kExclamation, IDI_EXCLAMATION},
                                  {Icon::kHand, IDI_HAND},
                                  {Icon::kAsterisk, IDI_ASTERISK},
                                  {Icon::kQuestion, IDI_QUESTION}};
  PixelCanvas canvas(width, height);
  auto matching = [&]() -> Icon {
    // Captured anew on each attempt, since the box may have painted in between. This reads the
    // screen itself, so another window lying over the icon would spoil the match.
    const Image shown = CaptureScreen(r);
    for (const Candidate& c : candidates) {
      canvas.Fill(shown.At(0, 0));
      DrawIconEx(canvas.dc(), 0, 0, LoadIconA(nullptr, c.id), width, height, 0, nullptr, DI_NORMAL);
      if (canvas.Pixels().pixels == shown.pixels) return c.icon;
    }
    return Icon::kUnknown;
  };
  Icon result = Icon::kUnknown;
  try {
    // The predicate stores each attempt in `result`. Running out of the 5 s is not fatal here: the
    // Fatal is swallowed and kUnknown is returned, which then shows up as a failed icon check.
    WaitUntil([&] { return (result = matching()) != Icon::kUnknown; }, "a known icon", 5000);
  } catch (const Fatal&) {
  }
  return result;
}

}  // namespace

const char* IconName(Icon icon) {
  switch (icon) {
    case Icon::kNone:
      return "no icon";
    case Icon::kExclamation:
      return "exclamation";
    case Icon::kHand:
      return "hand";
    case Icon::kAsterisk:
      return "asterisk";
    case Icon::kQuestion:
      return "question";
    case Icon::kUnknown:
      break;
  }
  return "an unknown icon";
}

// Collects the parts while the box is open. The text stays empty if there is no text control, and
// the button ids are sorted so that they compare equal to the sorted list in ExpectBoxParts.
MessageBoxView ReadMessageBox(HWND box) {
  MessageBoxView view;
  view.window = box;
  view.owner = GetWindow(box, GW_OWNER);
  view.caption = TitleOf(box);
  if (const HWND text = FindChild(box, "Static", kMessageBoxTextId)) view.text = ControlText(text);
  for (const HWND child : ChildrenOf(box)) {
    if (IsWindowVisible(child) && lstrcmpiA(ClassOf(child).c_str(), "Button") == 0) {
      view.buttons.push_back(GetDlgCtrlID(child));
    }
  }
  std::sort(view.buttons.begin(), view.buttons.end());
  view.icon = IdentifyIcon(box);
  return view;
}

std::wstring ControlWideText(HWND control) {
  wchar_t text[2048] = {};
  DWORD_PTR result = 0;
  // WM_GETTEXT takes the buffer size in characters, not bytes, hence the division.
  SendMessageTimeoutW(control, WM_GETTEXT, sizeof text / sizeof text[0],
                      reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 10000, &result);
  return text;
}

std::wstring WideTitleOf(HWND window) {
  wchar_t text[2048] = {};
  GetWindowTextW(window, text, sizeof text / sizeof text[0]);
  return text;
}

std::wstring MessageBoxWideText(HWND box) {
  const HWND text = FindChild(box, "Static", kMessageBoxTextId);
  return text ? ControlWideText(text) : std::wstring();
}

std::wstring FileNameWideText(HWND dialog) {
  const HWND edit = FileNameEdit(dialog);
  return edit ? ControlWideText(edit) : std::wstring();
}

namespace {

// Joins the names with a plus, so the ids of Yes and No give "Yes+No". An id without a name here
// is shown as its number, and an empty list as "none".
std::string ButtonNames(const std::vector<int>& ids) {
  std::string names;
  for (const int id : ids) {
    const char* name = id == IDOK       ? "OK"
                       : id == IDCANCEL ? "Cancel"
                       : id == IDYES    ? "Yes"
                       : id == IDNO     ? "No"
                                        : nullptr;
    if (!names.empty()) names += "+";
    names += name ? name : std::to_string(id);
  }
  return names.empty() ? "none" : names;
}

}  // namespace

namespace {

// The box's caption, then its text as `expectText` checks it, its owner, its
// buttons and its icon as the style value asks for them.
void ExpectBoxParts(const MessageBoxView& box, HWND owner, UINT style, const std::string& what,
                    const char* ownerName, const std::function<void()>& expectText) {
  std::vector<int> buttons;
  // The style packs the button set and the icon into separate bit groups. MB_YESNO |
  // MB_ICONEXCLAMATION is 0x34: the type mask leaves 0x4 and the icon mask 0x30.
  switch (style & MB_TYPEMASK) {
    case MB_OK:
      buttons = {IDOK};
      break;
    case MB_YESNO:
      buttons = {IDYES, IDNO};
      break;
    case MB_YESNOCANCEL:
      buttons = {IDCANCEL, IDYES, IDNO};
      break;
    default:
      // A button set not listed above ends the scenario rather than being compared with a guess.
      throw Fatal{"style not covered here: " + Hex(style)};
  }
  std::sort(buttons.begin(), buttons.end());
  const Icon icon = (style & MB_ICONMASK) == MB_ICONEXCLAMATION ? Icon::kExclamation : Icon::kNone;

  ExpectBytes(box.caption, expected::kCaption, what + ": caption");
  expectText();
  Expect(box.owner == owner, what + ": owned by " + ownerName);
  Expect(box.buttons == buttons,
         what + ": buttons " + ButtonNames(box.buttons) +
             (box.buttons == buttons ? "" : ", expected " + ButtonNames(buttons)));
  Expect(box.icon == icon,
         what + ": " + IconName(box.icon) +
             (box.icon == icon ? "" : std::string(", expected ") + IconName(icon)));
}

}  // namespace

void ExpectMessageBox(const MessageBoxView& box, HWND owner, const std::string& text, UINT style,
                      const std::string& what, const char* ownerName) {
  ExpectBoxParts(box, owner, style, what, ownerName,
                 [&] { ExpectBytes(box.text, text, what + ": text"); });
}

// The view holds only the narrow text, so the wide text is read from the window during the check;
// the box must still be open.
void ExpectMessageBox(const MessageBoxView& box, HWND owner, const std::wstring& text, UINT style,
                      const std::string& what, const char* ownerName) {
  ExpectBoxParts(box, owner, style, what, ownerName,
                 [&] { ExpectWideEq(MessageBoxWideText(box.window), text, what + ": text"); });
}

// Returns the box still open; the caller has to press a button to let the program continue.
HWND ExpectBox(Program& program, HWND owner, const std::string& text, UINT style,
               const std::string& what) {
  const HWND box = program.WaitMessageBox();
  ExpectMessageBox(ReadMessageBox(box), owner, text, style, what);
  return box;
}

std::string ShowWide(const std::wstring& text) {
  std::string out;
  for (const wchar_t c : text) {
    if (c == L'\\') {
      out += "\\\\";
    } else if (c == L'\n') {
      out += "\\n";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
      out += code;
    }
  }
  return out;
}

std::wstring WideOf(const std::string& expected) {
  // Code page 932 is there whatever the system's own is.
  const int size = static_cast<int>(expected.size());
  const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, expected.data(), size, nullptr, 0);
  // The first call only measures, and with MB_ERR_INVALID_CHARS it returns 0 for malformed bytes.
  // It returns 0 for empty input as well, so the size test lets an empty string through as an
  // empty result.
  if (size > 0 && n <= 0) throw Fatal{"not Shift-JIS: " + Show(expected)};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(932, 0, expected.data(), size, wide.data(), n);
  return wide;
}

void ExpectWideEq(const std::wstring& actual, const std::wstring& expected,
                  const std::string& what) {
  Expect(actual == expected,
         what + ": \"" + ShowWide(actual) + "\"" +
             (actual == expected ? "" : ", expected \"" + ShowWide(expected) + "\""));
}

// Returns once the dialog is destroyed or hidden. A button that leaves its dialog open therefore
// ends in a timeout.
void PressButton(HWND dialog, int id) {
  const HWND button = FindChild(dialog, "Button", id);
  Require(button != nullptr, "the dialog has button " + std::to_string(id));
  // Posted, not sent: sending would block the driver until the program had handled the click,
  // including any further dialog it opens while doing so.
  PostMessageA(button, BM_CLICK, 0, 0);
  WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); },
            "the dialog to close after pressing button " + std::to_string(id));
}

// ---------------------------------------------------------------------------
// The Save As dialog

HWND FileNameEdit(HWND dialog) {
  // The file-name field is the dialog's one visible edit control, possibly
  // inside a combo box.
  HWND found = nullptr;
  // Unlike ChildrenOf, EnumChildWindows also visits nested children, which is how an edit control
  // inside a combo box is reached.
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM param) -> BOOL {
        if (IsWindowVisible(child) && lstrcmpiA(ClassOf(child).c_str(), "Edit") == 0) {
          *reinterpret_cast<HWND*>(param) = child;
          // Stops at the first match. The lambda captures nothing so that it converts to a
          // callback pointer; the result travels through LPARAM.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Converts with the system's ANSI code page, not the fixed code page 932 of WideOf, so the name
// means the same as it does to the ANSI file functions.
void SaveAs(HWND dialog, const std::string& name) {
  const int n =
      MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), n);
  SaveAs(dialog, wide);
}

void SaveAs(HWND dialog, const std::wstring& name) {
  const HWND edit = FileNameEdit(dialog);
  Require(edit != nullptr, "the Save As dialog has a file-name field");
  DWORD_PTR result = 0;
  // The system copies the text of WM_SETTEXT across the process boundary, so a pointer in the
  // driver's memory works here.
  SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()), SMTO_NORMAL,
                      10000, &result);
  PressButton(dialog, IDOK);
}

// ---------------------------------------------------------------------------
// Pixels

PixelCanvas::PixelCanvas(int width, int height)
    : width_(width), height_(height), memory_(CreateCompatibleDC(nullptr)) {
  // Sets up a bitmap whose memory the driver can read directly through bits_. With 32 bits per
  // pixel the rows need no padding, and with the top row first Pixels can copy the block straight
  // through.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  bitmap_ = CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
  // The DC's original bitmap is kept for the destructor, which must put it back.
  old_ = SelectObject(memory_, bitmap_);
}

// The order matters: a bitmap cannot be properly deleted while it is selected into a DC, so the
// old one is selected first.
PixelCanvas::~PixelCanvas() {
  SelectObject(memory_, old_);
  DeleteObject(bitmap_);
  DeleteDC(memory_);
}

void PixelCanvas::Fill(std::uint32_t colour) {
  // Colours here are 0xRRGGBB, while a COLORREF has red in the lowest byte: 0x112233 is split into
  // 0x11, 0x22 and 0x33, and RGB builds 0x332211.
  const HBRUSH brush = CreateSolidBrush(RGB(colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF));
  const RECT all{0, 0, width_, height_};
  FillRect(memory_, &all, brush);
  DeleteObject(brush);
}

Image PixelCanvas::Pixels() const {
  // GDI may batch drawing calls; the flush makes sure they have reached the bitmap before its
  // memory is read directly.
  GdiFlush();
  Image image;
  image.width = width_;
  image.height = height_;
  const auto* p = static_cast<const std::uint32_t*>(bits_);
  image.pixels.assign(p, p + static_cast<size_t>(width_) * height_);
  // The fourth byte is no part of the colour and may differ between drawing operations. Clearing
  // it lets two images be compared with ==.
  for (std::uint32_t& pixel : image.pixels) pixel &= 0xFFFFFF;
  return image;
}

// Takes screen coordinates, as WindowRect returns them. An empty or inverted area gives an image
// without pixels and with its negative sizes set to 0, since no bitmap can be made for it.
Image CaptureScreen(const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return Image{std::max(width, 0), std::max(height, 0), {}};
  const PixelCanvas canvas(width, height);
  const HDC screen = GetDC(nullptr);
  BitBlt(canvas.dc(), 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  ReleaseDC(nullptr, screen);
  return canvas.Pixels();
}

void WriteBmp(const std::string& path, const Image& image) {
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
  // gives 16; 4 pixels take 12 and stay at 12.
  const int rowBytes = (image.width * 3 + 3) & ~3;
  const DWORD dataSize = static_cast<DWORD>(rowBytes) * image.height;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER header{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + dataSize;
  header.biSize = sizeof header;
  header.biWidth = image.width;
  header.biHeight = image.height;  // bottom-up
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = dataSize;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
  // A positive biHeight means that the bottom row comes first in the file, so the image's rows are
  // written in reverse.
  for (int y = image.height - 1; y >= 0; --y) {
    std::string row(static_cast<size_t>(rowBytes), '\0');
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      // 24-bit BMP stores blue, green, red, so the lowest byte of 0xRRGGBB goes first. Padding
      // bytes at the end of the row keep their initial zeros.
      row[x * 3] = static_cast<char>(p & 0xFF);
      row[x * 3 + 1] = static_cast<char>((p >> 8) & 0xFF);
      row[x * 3 + 2] = static_cast<char>((p >> 16) & 0xFF);
    }
    bytes += row;
  }
  WriteWholeFile(path, bytes);
}

}  // namespace wine_e2e
