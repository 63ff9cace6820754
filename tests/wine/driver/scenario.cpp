/*
 * Shared ground for the scenarios: it prepares what a run needs, watches the program, and checks
 * what the run leaves on disk and on the screen. Scenarios are collected in one list, and the path
 * helpers read the one mutable session object, so its fields must be set before they are called. A
 * run typically starts from a Scratch folder with a copy of the program and an au.ini, goes
 * through the message and exit checks, and ends with a comparison against the reference files. The
 * remaining helpers fill a small disk to an exact remainder, switch a font mapping in the
 * registry, and read the progress bar back from screen pixels.
 */
#include "scenario.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "box_styles.h"

namespace wine_e2e {

namespace {

constexpr const wchar_t* kReplacements = L"Software\\Wine\\Fonts\\Replacements";
// Serves both as the registry value's name and as the face requested in ProgramUiFont, so the
// mapping and the font request cannot drift apart.
constexpr const wchar_t* kUiFace = L"ＭＳ Ｐゴシック";
constexpr const wchar_t* kJapaneseFont = L"IPAPGothic";

}  // namespace

// A string value under the face's name counts as mapped, whichever font it names. A failed read
// counts as not mapped, be it a missing key, another type or a text too long for the 64
// characters.
bool UiFace::Mapped() {
  wchar_t value[64] = {};
  DWORD bytes = sizeof value;
  return RegGetValueW(HKEY_CURRENT_USER, kReplacements, kUiFace, RRF_RT_REG_SZ, nullptr, value,
                      &bytes) == ERROR_SUCCESS;
}

bool UiFace::Map(bool mapped) {
  HKEY key = nullptr;
  // Creates the key when the prefix has none yet and opens it otherwise. KEY_SET_VALUE covers both
  // setting and deleting a value.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kReplacements, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  LSTATUS status = ERROR_SUCCESS;
  if (mapped) {
    // The size of a REG_SZ is in bytes and includes the terminating NUL: 10 letters and the NUL
    // make 11 characters, 22 bytes.
    const DWORD bytes = static_cast<DWORD>((wcslen(kJapaneseFont) + 1) * sizeof(wchar_t));
    status = RegSetValueExW(key, kUiFace, 0, REG_SZ, reinterpret_cast<const BYTE*>(kJapaneseFont),
                            bytes);
  } else {
    status = RegDeleteValueW(key, kUiFace);
    // Taking away a mapping that is not there has reached its goal, so asking twice for the same
    // state succeeds both times.
    if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// The earlier state is read in the initializer, before the body changes the registry; read later,
// it would show the new state and the destructor would restore nothing.
UiFace::UiFace(bool mapped) : before_(Mapped()) {
  Require(Map(mapped), mapped ? "the UI face mapped" : "the UI face taken away");
}

UiFace::~UiFace() {
  Map(before_);
}

// The caller owns the font and releases it with DeleteObject.
HFONT ProgramUiFont(bool uiFace) {
  if (uiFace) {
    return CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY,
                       FF_MODERN | FIXED_PITCH, kUiFace);
  }
  NONCLIENTMETRICSW metrics{};
  // The system goes by cbSize to tell which form of the structure it is given, so it must be set
  // before the call.
  metrics.cbSize = sizeof metrics;
  Require(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) != FALSE,
          "the system's message font");
  LOGFONTW font = metrics.lfMessageFont;
  // A negative height asks for the height of the characters, while the positive 12 above asks for
  // that of the whole cell. Width 0 lets the system choose the width that suits the height.
  font.lfHeight = -12;
  font.lfWidth = 0;
  return CreateFontIndirectW(&font);
}

std::vector<ScenarioEntry>& Scenarios() {
  // Local to the function so that it is constructed on first use: the RegisterScenario objects of
  // other source files call this during static initialization, whose order between files is not
  // fixed.
  static std::vector<ScenarioEntry> entries;
  return entries;
}

Session& CurrentSession() {
  static Session session;
  return session;
}

// Builds the path but does not create the folder. The replacement covers the whole path: scenario
// icon_images with name "run" gives C:\tobrino-tests\icon-images\run. Names that differ just in
// hyphen and underscore share one folder.
std::string ScratchFolder(const std::string& name) {
  // Hyphens rather than underscores: they stay readable in the boxes' texts.
  std::string folder = "C:\\tobrino-tests\\" + CurrentSession().scenario + "\\" + name;
  std::replace(folder.begin(), folder.end(), '_', '-');
  return folder;
}

std::string FullDiskFolder(const std::string& name) {
  const std::string root = CurrentSession().folder + "\\full";
  // The session leaves its answer in this file: the word "mounted", or else the reason, which
  // becomes the text of the skip. Trailing line ends are cut off first, since the comparison is
  // exact.
  const std::optional<std::string> state = ReadWholeFile(CurrentSession().folder + "\\full-disk");
  std::string why = state ? *state : "the session did not say whether it mounted one";
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
  if (why != "mounted") throw Skipped{"no small file system to fill: " + why};
  // Leftovers would take up room that the scenario counts on. This happens on each call, so a
  // second call in one scenario also clears the folder of the first.
  for (const std::string& entry : ListFolder(root)) {
    const std::string path = root + "\\" + entry;
    if (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveFolder(path);
    } else {
      DeleteFileA(path.c_str());
    }
  }
  std::string folder = root + "\\" + CurrentSession().scenario + "-" + name;
  std::replace(folder.begin(), folder.end(), '_', '-');
  return folder;
}

std::uint64_t FreeBytes(const std::string& folder) {
  // The figure is what the calling user may still use, which can be less than the volume's total
  // free space.
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExA((folder + "\\").c_str(), &available, nullptr, nullptr)) {
    throw Fatal{"cannot read the free space of " + folder};
  }
  return available.QuadPart;
}

void FillDisk(const std::string& folder, std::uint64_t room) {
  // The files of a program that has just ended (its exe among them) are let
  // go by Wine a moment later, and their room comes back only then: the free
  // space must stay the same for a while before the disk is filled.
  std::uint64_t before = FreeBytes(folder);
  // Ten equal readings in a row, 50 ms apart, mean half a second of calm; a change starts the
  // count again. After 200 polls, about ten seconds, the filling goes ahead regardless.
  for (int stable = 0, polls = 0; stable < 10 && polls < 200; ++polls) {
    Sleep(50);
    const std::uint64_t now = FreeBytes(folder);
    stable = now == before ? stable + 1 : 0;
    before = now;
  }
  // The room is kept by a file of that size while the rest fills up.
  const std::string reserve = folder + "\\reserve";
  // The reserve takes whole pages, so a room of 5000 would hold and later give back 8192 bytes,
  // and the final check would fail.
  if (room > 0) WriteWholeFile(reserve, std::string(room, 'r'));
  const std::string filler = folder + "\\" + kFillerName;
  const HANDLE file = CreateFileA(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw Fatal{"cannot create " + filler};
  const std::string chunk(1 << 16, 'f');
  // Each size is written until it no longer fits, then halved down to single bytes. With 70,000
  // bytes left, and refused writes putting nothing, that is 65536 + 4096 + 256 + 64 + 32 + 16.
  for (DWORD size = static_cast<DWORD>(chunk.size()); size > 0; size /= 2) {
    DWORD put = 0;
    while (WriteFile(file, chunk.data(), size, &put, nullptr) && put == size) {
    }
  }
  CloseHandle(file);
  // Must come after the filling: deleted earlier, the reserve's room would be filled as well.
  if (room > 0) DeleteFileA(reserve.c_str());
  const std::uint64_t free = FreeBytes(folder);
  Require(free == room, "the disk filled, " + std::to_string(free) + " bytes free (" +
                            std::to_string(FileSize(filler)) + " bytes of filler)");
}

// The failure count is taken before anything is done, so the destructor can tell whether a check
// failed during this object's life. When a step here throws, the destructor does not run and the
// folder stays.
Scratch::Scratch(const std::string& folder, const Flags& flags)
    : folder_(folder), exe_(folder + "\\tobrino.exe"), failuresBefore_(FailureCount()) {
  MakeEmptyFolder(folder_);
  if (!CopyFileA(CurrentSession().program.c_str(), exe_.c_str(), FALSE)) {
    throw Fatal{"cannot copy " + CurrentSession().program + " to " + exe_};
  }
  WriteWholeFile(Path("au.ini"),
                 "[Parameters]\r\nWarnOverWrite=" + std::to_string(flags.warnOverWrite) +
                     "\r\nMessage=" + std::to_string(flags.message) +
                     "\r\nConvertToMono=" + std::to_string(flags.convertToMono) + "\r\n" +
                     (flags.standardMuLaw < 0
                          ? std::string()
                          : "StandardMuLaw=" + std::to_string(flags.standardMuLaw) + "\r\n"));
}

Scratch::~Scratch() {
  // An exception on its way out also keeps the folder, even if it has not been counted as a
  // failure. Declare the Scratch before the Program started from it, so that the Program is
  // destroyed first.
  if (FailureCount() == failuresBefore_ && !std::uncaught_exceptions()) RemoveFolder(folder_);
}

void Scratch::PutInput(const std::string& input, const std::string& name) const {
  const std::string from = CurrentSession().folder + "\\inputs\\" + input + ".wav";
  if (!CopyFileA(from.c_str(), Path(name).c_str(), FALSE)) {
    throw Fatal{"cannot copy the input " + from + " to " + Path(name)};
  }
}

void Scratch::Put(const std::string& name, const std::string& bytes) const {
  WriteWholeFile(Path(name), bytes);
}

void Scratch::ExpectFiles(std::vector<std::string> names, const std::string& what) const {
  names.push_back("au.ini");
  names.push_back("tobrino.exe");
  ExpectFolderHolds(folder_, std::move(names), what);
}

// For voice16s with mono 1 this gives <session>\refs\voice16s-m1\voice16s.au, and with `standard`
// the folder is voice16s-m1-standard.
std::string ReferencePath(const std::string& input, int mono, bool standard) {
  return CurrentSession().folder + "\\refs\\" + input + "-m" + std::to_string(mono) +
         (standard ? "-standard" : "") + "\\" + input + ".au";
}

void ExpectReference(const std::string& path, const std::string& input, int mono,
                     const std::string& what, bool standard) {
  const std::string reference = ReferencePath(input, mono, standard);
  // Checked on its own so that a gap in the session's references is not reported as wrong output
  // of the program.
  Require(FileExists(reference), "the native reference exists: " + reference);
  const std::int64_t size = FileSize(path);
  const bool same = SameFileContents(path, reference);
  Expect(same, what + ": " + Show(path) + " (" + std::to_string(size) +
                   " bytes) equals the native command's output for " + input +
                   " with ConvertToMono=" + std::to_string(mono) +
                   (standard ? " and StandardMuLaw=1" : "") +
                   (same ? "" : " (" + std::to_string(FileSize(reference)) + " bytes)"));
}

void ExpectFinishMessage(Program& program, HWND progress, const std::string& what,
                         const std::string& shot, int exitCode) {
  const HWND box = program.WaitMessageBox();
  // Visibility and picture are taken while the box is still open; once OK is pressed the program
  // goes on to its end and its windows disappear.
  Expect(!IsWindowVisible(progress),
         what + ": the progress window is hidden while the finish message shows");
  ExpectMessageBox(ReadMessageBox(box), progress, expected::kFinished, kFinishStyle,
                   what + " finish message");
  if (!shot.empty()) Shot(shot, box);
  PressButton(box, IDOK);
  ExpectQuietExit(program, progress, false, what, exitCode);
}

std::string WithSystemReason(const std::string& text, DWORD error) {
  char* words = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `words`, hence
  // the cast of a pointer to the pointer and the LocalFree below. IGNORE_INSERTS leaves marks such
  // as %1 as they are, since no arguments are passed.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&words), 0, nullptr);
  std::string reason = length > 0 && words != nullptr ? std::string(words, length) : "";
  if (words != nullptr) LocalFree(words);
  // System messages end in a line break, which would otherwise stand at the end of the expected
  // text.
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
    reason.pop_back();
  }
  Require(!reason.empty(), "the system has words for error " + std::to_string(error));
  return text + "\n" + reason;
}

// Works as WithSystemReason does, but returns the reason alone and without a conversion to the
// ANSI code page, which can lose characters.
std::wstring WideSystemReason(DWORD error) {
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::wstring reason = length > 0 && words != nullptr ? std::wstring(words, length) : L"";
  if (words != nullptr) LocalFree(words);
  while (!reason.empty() &&
         (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' ')) {
    reason.pop_back();
  }
  Require(!reason.empty(), "the system has words for error " + std::to_string(error));
  return reason;
}

void ExpectFileBytes(const std::string& path, const std::string& bytes, const std::string& what) {
  const std::optional<std::string> content = ReadWholeFile(path);
  Expect(content && *content == bytes,
         what + ": " + Show(path) + (content ? " is unchanged" : " is missing"));
}

void ExpectQuietExit(Program& program, HWND progress, bool progressStaysVisible,
                     const std::string& what, int exitCode) {
  // Once set, it stays set: a window that is hidden and then shown again still fails the check
  // after the exit.
  bool hiddenSeen = false;
  WaitUntil(
      [&] {
        if (const HWND dialog = program.VisibleDialog()) {
          Require(false, what + ": no further dialog, but there is \"" + Show(TitleOf(dialog)) +
                             "\": \"" + Show(ReadMessageBox(dialog).text) + "\"");
        }
        // When the process ends, its windows lose their thread, their style and
        // their visibility at once, before they go: a window that is not
        // visible counts only when it still has its thread after that.
        const bool visible = IsWindowVisible(progress) != FALSE;
        // In the other order the process could end between the two calls: thread still there, then
        // no longer visible, and a normal exit would count as hiding.
        const bool live = GetWindowThreadProcessId(progress, nullptr) != 0;  // read second
        if (progressStaysVisible && !visible && live) hiddenSeen = true;
        return program.Exited();
      },
      what + ": the program to exit", kTimeoutMs, 1);
  Note(what + ": no further message box or dialog");
  if (progressStaysVisible) Expect(!hiddenSeen, what + ": the progress window visible until exit");
  ExpectEq(program.WaitExit(), exitCode, what + ": exit code");
}

// `what` is put directly before the words of each check, so it brings its own separator. The place
// is worked out from the expected size, with the half rounded down: 401 wide on 1024 pixels gives
// x = 311.
void ExpectCentred(HWND window, int width, int height, const std::string& what) {
  const RECT outer = WindowRect(window);
  ExpectEq(outer.right - outer.left, width, what + "outer width");
  ExpectEq(outer.bottom - outer.top, height, what + "outer height");
  const RECT desktop = WindowRect(GetDesktopWindow());
  // The desktop window starts at 0,0, so its right and bottom are its width and height.
  ExpectEq(outer.left, (desktop.right - width) / 2,
           what + "x centred on the " + std::to_string(desktop.right) + "-pixel desktop");
  ExpectEq(outer.top, (desktop.bottom - height) / 2,
           what + "y centred on the " + std::to_string(desktop.bottom) + "-pixel desktop");
}

void Shot(const std::string& name, HWND window) {
  const Session& session = CurrentSession();
  if (session.shots.empty()) return;
  // The picture is taken once the window has finished painting: two captures
  // a moment apart agree.
  Image last = CaptureScreen(WindowRect(window));
  // At most 20 captures, 250 ms apart, so about five seconds; if the window never settles, the
  // last capture is saved all the same. The rectangle is read anew each time in case the window
  // moves.
  for (int tries = 0; tries < 20; ++tries) {
    Sleep(250);
    Image now = CaptureScreen(WindowRect(window));
    const bool same = now.pixels == last.pixels;
    last = std::move(now);
    if (same) break;
  }
  WriteBmp(session.shots + "\\" + name + ".bmp", last);
  Note("screenshot " + name);
}

BarReading ReadBar(HWND frame) {
  RECT client{};
  GetClientRect(frame, &client);
  // Treats the RECT as its two corner points and turns both into screen coordinates, which the
  // capture needs.
  MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const Image image = CaptureScreen(client);
  BarReading bar;
  constexpr std::uint32_t kBlue = 0x0000FF;
  constexpr std::uint32_t kBlack = 0x000000;
  const int w = image.width;
  const int h = image.height;
  // The smallest bar that can be recognised has an outline, one blue pixel and an outline in each
  // direction.
  if (w < 3 || h < 3) {
    bar.problem = "the frame has no room for a bar";
    return bar;
  }
  const int middle = h / 2;
  // The frame control draws its own border along its edges, over the bar's
  // outline when it paints after the bar; its colour is the platform's.
  const std::uint32_t border = image.At(w - 1, middle);
  auto onEdge = [&](std::uint32_t p) { return p == kBlack || p == border; };
  // Starts at 1 because column 0 is the outline. If `edge` is still 1 after the run, there was no
  // blue at all.
  int edge = 1;
  while (edge < w && image.At(edge, middle) == kBlue) ++edge;
  if (edge >= w || edge < 2 || image.At(edge, middle) != kBlack) {
    bar.problem = "no blue run ending in a black edge on the middle row (pixel " +
                  std::to_string(edge) + " is " + Hex(edge < w ? image.At(edge, middle) : 0) + ")";
    return bar;
  }
  // `edge` is an index and the width a count: blue in columns 1 to 98 and black in column 99 make
  // a width of 100. The width stays set when a later check fails, so callers must look at `valid`
  // first.
  bar.width = edge + 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < bar.width; ++x) {
      const std::uint32_t p = image.At(x, y);
      const bool frameEdge = x == 0 || y == 0 || y == h - 1;
      // The outline is tested first, so the corners belong to it and may have the frame's colour.
      // Below that, the right edge must be truly black and the rest blue.
      const bool ok = frameEdge ? onEdge(p) : x == bar.width - 1 ? p == kBlack : p == kBlue;
      if (!ok) {
        bar.problem = "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " + Hex(p);
        return bar;
      }
    }
  }
  if (bar.width < w && image.At(bar.width, middle) == kBlue) {
    bar.problem = "blue beyond the black edge";
    return bar;
  }
  bar.valid = true;
  return bar;
}

// For 25,000 frames and right = 300 the widths are 60, then 60, 132 and 204 for k = 0, 10,000 and
// 20,000 (p = 0, 24, 48), then 240 and 300. Repeated widths are kept, such as the two at the
// start.
std::vector<int> BarWidths(long long frames, long long /*channels*/, int right) {
  // Every channel is converted from one reading of each frame: the
  // milestones follow the frames alone, whatever the channels.
  std::vector<int> widths{right / 5};
  // With no frames the loop does not run, so nothing is divided by zero and the start, 80 % and
  // 100 % remain.
  for (long long k = 0; k < frames; k += 10000) {
    // Rounded down to a whole percent here and again in the width below; joining the two divisions
    // into one would give other widths.
    const long long p = (k * 60) / frames;
    widths.push_back(static_cast<int>((right * (p + 20)) / 100));
  }
  widths.push_back(static_cast<int>((static_cast<long long>(right) * 4) / 5));
  widths.push_back(right);
  return widths;
}

}  // namespace wine_e2e
