// The program in the user's language on systems of other locales: English on
// an English system (and on a Japanese code page), Japanese on a code page
// that holds no Japanese, each text read back through the wide functions;
// and every control's text within its control, in either language.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "box_styles.h"
#include "settings_window.h"
#include "tests/wine/inputs.h"

namespace wine_e2e {
namespace {

using namespace settings_id;
namespace english = expected::english;

constexpr int kAbortButtonId = 10000;
constexpr int kSaveAsTypeList = 0x470;  // cmb1: the file types of the Save As dialog

// The texts of one language, as UTF-16.
struct Texts {
  std::wstring caption, abortQuestion, finished, fourOfFiveNotWritten, notFoundSuffix, cannotRead,
      notWave, unsupported, existsSuffix, accessSuffix, saveAsTitle, saveAsType, abortButton;
  std::wstring nothingSaved, warnOverWriteBox, messageBox, convertToMonoBox, versionButton,
      okButton, cancelButton, applyButton;
  std::wstring aboutCaption, titleLine, description, authorNotice;
};

// The texts of one language's namespace of expected texts, in Texts' order.
#define TOBRINO_TEXTS_OF(e)                                                                    \
  Texts {                                                                                      \
    WideOf(e::kCaption), WideOf(e::kAbortQuestion), WideOf(e::kFinished),                      \
        WideOf(e::kFourOfFiveNotWritten), WideOf(e::kNotFoundSuffix), WideOf(e::kCannotRead),  \
        WideOf(e::kNotWave), WideOf(e::kUnsupported), WideOf(e::kExistsSuffix),                \
        WideOf(e::kAccessSuffix), WideOf(e::kSaveAsTitle), WideOf(e::kSaveAsFilter),           \
        WideOf(e::kAbortButton), WideOf(e::kNothingSavedSuffix), WideOf(e::kWarnOverWriteBox), \
        WideOf(e::kMessageBox), WideOf(e::kConvertToMonoBox), WideOf(e::kVersionButton),       \
        WideOf(e::kOkButton), WideOf(e::kCancelButton), WideOf(e::kApplyButton),               \
        WideOf(e::kAboutCaption), WideOf(e::kTitleLine), WideOf(e::kDescription),              \
        WideOf(e::kAuthorNotice)                                                               \
  }

Texts JapaneseTexts() {
  return TOBRINO_TEXTS_OF(expected);
}
Texts EnglishTexts() {
  return TOBRINO_TEXTS_OF(english);
}
#undef TOBRINO_TEXTS_OF

// A path of the scratch folders (ASCII) as UTF-16.
std::wstring Wide(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

HWND ExpectWideBox(Program& program, HWND owner, const std::wstring& text, UINT style,
                   const std::string& what, const char* ownerName = "the progress window") {
  const HWND box = program.WaitMessageBox();
  ExpectMessageBox(ReadMessageBox(box), owner, text, style, what, ownerName);
  // The text as the platform keeps it too, which GetWindowTextW gives.
  ExpectWideEq(WideTitleOf(FindChild(box, "Static", 0xFFFF)), text, what + ": GetWindowTextW");
  return box;
}

// The finish message, once the progress window is hidden; then the end.
void ExpectFinish(Program& program, HWND progress, const std::wstring& text,
                  const std::string& what, int exitCode) {
  const HWND box = program.WaitMessageBox();
  Expect(!IsWindowVisible(progress), what + ": the progress window is hidden meanwhile");
  ExpectMessageBox(ReadMessageBox(box), progress, text, kFinishStyle, what + ": finish message");
  PressButton(box, IDOK);
  ExpectQuietExit(program, progress, false, what, exitCode);
}

// Each box of a run of several files, then the Save As dialog and a file
// that cannot be written, then the abort question: every text in `t`.
void ExpectTheRunsTexts(const Texts& t, const std::string& shots) {
  {
    std::printf("-- refused files, then one written\n");
    const Scratch scratch(ScratchFolder("refused"), Flags{0, 1, 1});
    scratch.PutInput("short", "short.wav");
    scratch.PutInput("rifx", "rifx.wav");
    scratch.PutInput("float", "float.wav");
    scratch.PutInput("voice16s", "voice.wav");
    const std::string missing = scratch.Path("missing.wav");
    Program program(scratch.exe(), "\"" + missing + "\" \"" + scratch.Path("short.wav") + "\" \"" +
                                       scratch.Path("rifx.wav") + "\" \"" +
                                       scratch.Path("float.wav") + "\" \"" +
                                       scratch.Path("voice.wav") + "\"");
    const HWND progress = program.WaitProgressWindow();
    ExpectWideEq(WideTitleOf(progress).substr(0, t.caption.size()), t.caption, "the title");
    ExpectWideEq(WideTitleOf(GetDlgItem(progress, kAbortButtonId)), t.abortButton,
                 "the progress window's button");
    const HWND notFound = ExpectWideBox(program, progress, Wide(missing) + t.notFoundSuffix,
                                        kFailureStyle, "the missing file");
    if (!shots.empty()) Shot("not-found-" + shots, notFound);
    PressButton(notFound, IDOK);
    // Of several files, each refusal names its file first.
    for (const auto& [name, text, what] :
         {std::tuple{"short.wav", t.cannotRead, "the short file"},
          std::tuple{"rifx.wav", t.notWave, "the RIFX file"},
          std::tuple{"float.wav", t.unsupported, "the float file"}}) {
      PressButton(ExpectWideBox(program, progress, Wide(scratch.Path(name)) + L"\n" + text,
                                kFailureStyle, what),
                  IDOK);
    }
    // Not every file was written: the message and the exit code say so.
    ExpectFinish(program, progress, t.finished + t.fourOfFiveNotWritten, "after the written file",
                 1);
    scratch.ExpectFiles({"float.wav", "rifx.wav", "short.wav", "voice.au", "voice.wav"},
                        "the one file written");
  }
  {
    std::printf("-- an existing file, then another name that cannot be written\n");
    const Scratch scratch(ScratchFolder("question"), Flags{1, 1, 1});
    scratch.PutInput("voice16s", "voice.wav");
    scratch.Put("voice.au", "old");
    scratch.Put("held.au", "held");
    const HANDLE held = CreateFileA(scratch.Path("held.au").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    Require(held != INVALID_HANDLE_VALUE, "the driver holds held.au open without sharing");
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    const HWND progress = program.WaitProgressWindow();
    PressButton(ExpectWideBox(program, progress, Wide(scratch.Path("voice.au")) + t.existsSuffix,
                              kOverwriteStyle, "the overwrite question"),
                IDNO);
    HWND dialog = program.WaitSaveAsDialog();
    ExpectWideEq(WideTitleOf(dialog), t.saveAsTitle, "the Save As dialog's title");
    const HWND types = FindChild(dialog, "ComboBox", kSaveAsTypeList);
    Require(types != nullptr, "the Save As dialog lists the file types");
    ExpectWideEq(ControlWideText(types), t.saveAsType, "the Save As dialog's file type");
    // The dialog asks before held.au is replaced; then the program cannot
    // open it.
    SendMessageA(FileNameEdit(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("held.au"));
    PostMessageA(FindChild(dialog, "Button", IDOK), BM_CLICK, 0, 0);
    const HWND confirm = program.WaitMessageBox();
    Expect(GetWindow(confirm, GW_OWNER) == dialog, "the dialog asks before replacing held.au");
    PressButton(confirm, IDYES);
    WaitUntil([&] { return !IsWindowVisible(dialog); }, "the Save As dialog to close");
    PressButton(ExpectWideBox(program, progress,
                              Wide(scratch.Path("held.au")) + t.accessSuffix + L"\n" +
                                  WideSystemReason(ERROR_SHARING_VIOLATION),
                              kFailureStyle, "the access message"),
                IDOK);
    dialog = program.WaitSaveAsDialog();
    PressButton(dialog, IDCANCEL);
    ExpectQuietExit(program, progress, true, "after the Save As dialog is cancelled", 1);
    CloseHandle(held);
  }
  {
    std::printf("-- the abort question\n");
    const Scratch scratch(ScratchFolder("abort"), Flags{1, 1, 1});
    scratch.PutInput(kSlowInput, "voice.wav");
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    const HWND progress = program.WaitProgressWindow();
    const HWND button = GetDlgItem(progress, kAbortButtonId);
    const HWND box = WaitFor<HWND>(
        [&]() -> std::optional<HWND> {
          for (const HWND w : program.TopWindows()) {
            if (IsMessageBox(w)) return w;
          }
          if (program.Exited()) throw Fatal{"the program exited without asking"};
          DWORD_PTR result = 0;
          SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &result);
          return std::nullopt;
        },
        "the abort question");
    ExpectMessageBox(ReadMessageBox(box), progress, t.abortQuestion, kQuestionStyle,
                     "the abort question");
    PressButton(box, IDYES);
    ExpectQuietExit(program, progress, true, "after Yes", 1);
  }
}

// The settings window's seven controls, and its About box's four texts.
void ExpectTheSettingsTexts(const Texts& t, const std::string& shots) {
  const Scratch scratch(ScratchFolder("settings"), Flags{0, 1, 0});
  Program program(scratch.exe(), "");
  const HWND window = WaitSettingsWindow(program);
  const std::pair<int, const std::wstring*> controls[] = {{kWarnOverWrite, &t.warnOverWriteBox},
                                                          {kMessage, &t.messageBox},
                                                          {kConvertToMono, &t.convertToMonoBox},
                                                          {kVersion, &t.versionButton},
                                                          {kOk, &t.okButton},
                                                          {kCancel, &t.cancelButton},
                                                          {kApply, &t.applyButton}};
  for (const auto& [id, text] : controls) {
    ExpectWideEq(ControlWideText(ControlOf(window, id)), *text,
                 "settings control " + std::to_string(id));
  }
  if (!shots.empty()) Shot("settings-window-" + shots, window);
  const HWND about = OpenAbout(program, window);
  ExpectWideEq(WideTitleOf(about), t.aboutCaption, "the About box's caption");
  const std::pair<int, const std::wstring*> lines[] = {{kAboutOk, &t.okButton},
                                                       {5000, &t.titleLine},
                                                       {6000, &t.description},
                                                       {7000, &t.authorNotice}};
  for (const auto& [id, text] : lines) {
    ExpectWideEq(ControlWideText(GetDlgItem(about, id)), *text,
                 "About control " + std::to_string(id));
  }
  if (!shots.empty()) Shot("about-box-" + shots, about);
  EndAbout(about, window, Closing::kButton, "the About box");

  // A settings file that cannot be written: the access message.
  CancelSettings(program, window, "after the About box");
  SetFileAttributesA(scratch.Path("au.ini").c_str(), FILE_ATTRIBUTE_READONLY);
  Program again(scratch.exe(), "");
  const HWND second = WaitSettingsWindow(again);
  PostClick(second, kOk);
  PressButton(ExpectWideBox(again, second,
                            Wide(scratch.Path("au.ini")) + t.accessSuffix + L"\n" +
                                WideSystemReason(ERROR_ACCESS_DENIED) + t.nothingSaved,
                            kFailureStyle, "the settings' access message", "the settings window"),
              IDOK);
  CancelSettings(again, second, "after the access message");
  SetFileAttributesA(scratch.Path("au.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Whether every control's text fits within it, in the font the program
// draws it in (the UI face, which the driver checks is there, where the
// system has it; else the message font): a push button's within its edges,
// a checkbox's beside its box, a static's on its one line.
void ExpectTextsFit(HWND parent, bool uiFace, const std::string& what) {
  const HDC dc = GetDC(nullptr);
  const HFONT font = ProgramUiFont(uiFace);
  const HGDIOBJ old = SelectObject(dc, font);
  for (const HWND child : ChildrenOf(parent)) {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
    const bool button = lstrcmpiA(ClassOf(child).c_str(), "Button") == 0;
    if (!button && (style & SS_TYPEMASK) != SS_LEFT) continue;  // the frame, the icon
    const std::wstring text = ControlWideText(child);
    if (text.empty()) continue;
    const RECT r = RectIn(child, parent);
    const int width = r.right - r.left;
    const bool checkbox = button && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
    // A checkbox's text stands beside its box and a gap; a push button's
    // inside its edges and the focus rectangle.
    const int room = checkbox ? width - GetSystemMetrics(SM_CXMENUCHECK) - 4
                     : button ? width - 8
                              : width;
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    Expect(extent.cx <= room && extent.cy <= r.bottom - r.top,
           what + " " + std::to_string(GetDlgCtrlID(child)) + ": \"" + ShowWide(text) + "\" " +
               std::to_string(extent.cx) + " pixels wide, room for " + std::to_string(room));
  }
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
}

// The texts of every window of the program within their controls, on a
// system with the UI face or without it.
void ExpectEveryWindowsTextsFit(bool uiFace) {
  const Scratch scratch(ScratchFolder("fit"), Flags{1, 1, 1});
  Program program(scratch.exe(), "");
  const HWND window = WaitSettingsWindow(program);
  ExpectTextsFit(window, uiFace, "settings control");
  const HWND about = OpenAbout(program, window);
  ExpectTextsFit(about, uiFace, "About control");
  EndAbout(about, window, Closing::kButton, "the About box");
  CancelSettings(program, window, "the end");

  scratch.PutInput(kSlowInput, "voice.wav");
  Program converter(scratch.exe(), scratch.Path("voice.wav"));
  const HWND progress = converter.WaitProgressWindow();
  ExpectTextsFit(progress, uiFace, "progress window control");
}

// Where the ink of a control's text ends: the last column, counted from the
// control's left, that holds a pixel far from the control's background (its
// commonest colour); the control's own edge columns are left out.
int InkRightEdge(HWND control) {
  const RECT r = WindowRect(control);
  int edge = -1;
  WaitUntil(
      [&] {
        const Image shown = CaptureScreen(r);
        std::map<std::uint32_t, int> counts;
        for (const std::uint32_t p : shown.pixels) ++counts[p];
        const std::uint32_t background =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
              return a.second < b.second;
            })->first;
        auto differs = [background](std::uint32_t p) {
          int d = 0;
          for (int shift = 0; shift < 24; shift += 8) {
            d += std::abs(static_cast<int>((p >> shift) & 0xFF) -
                          static_cast<int>((background >> shift) & 0xFF));
          }
          return d > 96;
        };
        edge = -1;
        for (int x = 0; x + 3 < shown.width; ++x) {
          for (int y = 2; y + 2 < shown.height; ++y) {
            if (differs(shown.At(x, y))) edge = x;
          }
        }
        return edge > 0;
      },
      "the control's text on the screen", 5000);
  return edge;
}

// Where the ink of a text drawn from the left edge in a font ends.
int InkWidth(HFONT font, const std::wstring& text) {
  PixelCanvas canvas(400, 40);
  canvas.Fill(0xFFFFFF);
  const HGDIOBJ old = SelectObject(canvas.dc(), font);
  SetBkMode(canvas.dc(), TRANSPARENT);
  TextOutW(canvas.dc(), 0, 0, text.c_str(), static_cast<int>(text.size()));
  SelectObject(canvas.dc(), old);
  const Image drawn = canvas.Pixels();
  int edge = -1;
  for (int x = 0; x < drawn.width; ++x) {
    for (int y = 0; y < drawn.height; ++y) {
      const std::uint32_t p = drawn.At(x, y);
      const int dark = 3 * 255 - static_cast<int>((p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF));
      if (dark > 96) edge = x;
    }
  }
  return edge;
}

// Where a settings window's Message checkbox's text ends on the screen.
int MessageLabelEdge(const Scratch& scratch, const std::string& what) {
  Program program(scratch.exe(), "");
  const HWND window = WaitSettingsWindow(program);
  const int edge = InkRightEdge(ControlOf(window, kMessage));
  Note(what + ": the label's ink ends " + std::to_string(edge) + " pixels from the box's left");
  CancelSettings(program, window, what);
  return edge;
}

// ---------------------------------------------------------------------------

SCENARIO_IN(english_boxes, english) {
  ExpectTheRunsTexts(EnglishTexts(), "en");
}

// On an English system, without the UI face: the texts in the system's
// message font.
SCENARIO_IN(english_settings_window, english) {
  ExpectTheSettingsTexts(EnglishTexts(), "en");
  ExpectEveryWindowsTextsFit(false);
}

// English where the user interface is English on a Japanese system.
SCENARIO_IN(english_on_japanese_code_page, english_on_932) {
  ExpectTheRunsTexts(EnglishTexts(), "");
  ExpectTheSettingsTexts(EnglishTexts(), "");
}

// A Japanese user interface where the code page holds no Japanese: the
// texts are whole all the same.
SCENARIO_IN(japanese_on_western_code_page, japanese_on_1252) {
  ExpectTheRunsTexts(JapaneseTexts(), "");
  ExpectTheSettingsTexts(JapaneseTexts(), "");
}

// On a Japanese system the same checks hold for the Japanese texts, read
// back wide (the other scenarios read them as Shift-JIS bytes).
SCENARIO(japanese_texts_wide) {
  ExpectTheRunsTexts(JapaneseTexts(), "");
  ExpectTheSettingsTexts(JapaneseTexts(), "");
  ExpectEveryWindowsTextsFit(true);
}

// Where the system has no "ＭＳ Ｐゴシック" (this English one), the controls
// are drawn in the system's message font at the same size: the label's text
// ends as much further on as that font's text is wider, and still fits its
// control.
SCENARIO_IN(font_without_its_face, english) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  int withFace = 0;
  {
    const UiFace mapped(true);
    withFace = MessageLabelEdge(scratch, "with the face");
  }
  const HFONT face = ProgramUiFont(true);
  const HFONT fallback = ProgramUiFont(false);
  const std::wstring label = WideOf(english::kMessageBox);
  const int wider = InkWidth(fallback, label) - InkWidth(face, label);
  LOGFONTW messageFont{};
  GetObjectW(fallback, sizeof messageFont, &messageFont);
  DeleteObject(face);
  DeleteObject(fallback);
  std::string told = ShowWide(label);
  told += " is " + std::to_string(wider) + " pixels wider in ";
  told += ShowWide(messageFont.lfFaceName) + " than in the UI font";
  Note(told);
  Require(std::abs(wider) > 4, "the two fonts tell apart by this label");
  const int withoutFace = MessageLabelEdge(scratch, "without the face");
  Expect(std::abs(withoutFace - withFace - wider) <= 2,
         "without the face the label ends " + std::to_string(withoutFace - withFace) +
             " pixels further on, as the message font's text is " + std::to_string(wider) +
             " pixels wider");
  Expect(withoutFace < 250, "and it still fits its control, 250 pixels wide");
}

}  // namespace
}  // namespace wine_e2e
