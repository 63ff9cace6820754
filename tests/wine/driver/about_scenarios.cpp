// The About box end to end, opened from the settings window, and the two
// resources of tobrino.exe read back from the built file: the About box's
// template and the icon AU_ICO.
#include <cstdio>
#include <vector>

#include "settings/texts.h"
#include "settings_window.h"
#include "tests/support/byte_fields.h"

namespace wine_e2e {
namespace {

using namespace settings_id;
using tobrino::testing::LittleEndian;

constexpr WORD kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);  // 1041
static_assert(kJapanese == 1041);
constexpr int kTemplateId = 2010;
constexpr int kIconChild = 8000;

// ---------------------------------------------------------------------------
// Resources of the built program

// The program loaded as data, for its resources.
class ProgramResources {
 public:
  ProgramResources() {
    module_ = LoadLibraryExA(CurrentSession().program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    Require(module_ != nullptr, "the built program loads as data: " + CurrentSession().program);
  }
  ~ProgramResources() { FreeLibrary(module_); }
  ProgramResources(const ProgramResources&) = delete;
  ProgramResources& operator=(const ProgramResources&) = delete;

  // The resource's bytes in the Japanese language; its absence ends the
  // scenario.
  std::string Bytes(LPCSTR type, LPCSTR name, const std::string& what) const {
    const HRSRC found = FindResourceExA(module_, type, name, kJapanese);
    Require(found != nullptr, what + ": found in language 1041");
    const HGLOBAL loaded = LoadResource(module_, found);
    const void* bytes = LockResource(loaded);
    Require(bytes != nullptr, what + ": loaded");
    return std::string(static_cast<const char*>(bytes), SizeofResource(module_, found));
  }

  // Every language the resource is held in.
  std::vector<WORD> Languages(LPCSTR type, LPCSTR name) const {
    std::vector<WORD> languages;
    EnumResourceLanguagesA(
        module_, type, name,
        [](HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR param) -> BOOL {
          reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&languages));
    return languages;
  }

 private:
  HMODULE module_ = nullptr;
};

// Little-endian fields of a resource, read in order.
class Fields {
 public:
  explicit Fields(const std::string& bytes) : bytes_(bytes) {}
  std::uint32_t U16() { return Take(2); }
  std::uint32_t U32() { return Take(4); }
  int I16() { return static_cast<std::int16_t>(Take(2)); }
  std::uint32_t U8() { return Take(1); }
  // A NUL-terminated UTF-16 text.
  std::u16string Text() {
    std::u16string text;
    for (std::uint32_t c = U16(); c != 0; c = U16()) text += static_cast<char16_t>(c);
    return text;
  }
  std::size_t at() const { return at_; }

 private:
  std::uint32_t Take(std::size_t n) {
    if (at_ + n > bytes_.size())
      throw Fatal{"the resource ends early at byte " + std::to_string(at_)};
    const auto value = static_cast<std::uint32_t>(LittleEndian(bytes_, at_, static_cast<int>(n)));
    at_ += n;
    return value;
  }
  const std::string& bytes_;
  std::size_t at_ = 0;
};

std::string ShowUtf16(const std::u16string& text) {
  std::string shown;
  for (const char16_t c : text) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s%04X", shown.empty() ? "" : " ", static_cast<unsigned>(c));
    shown += hex;
  }
  return "U+" + shown;
}

void ExpectUtf16(const std::u16string& actual, const std::u16string& expected,
                 const std::string& what) {
  Expect(actual == expected,
         what + ": " + ShowUtf16(actual) +
             (actual == expected ? "" : " (expected " + ShowUtf16(expected) + ")"));
}

void ExpectOnlyJapanese(const ProgramResources& resources, LPCSTR type, LPCSTR name,
                        const std::string& what) {
  const std::vector<WORD> languages = resources.Languages(type, name);
  std::string list;
  for (const WORD l : languages) {
    if (!list.empty()) list += ", ";
    list += std::to_string(l);
  }
  Expect(languages == std::vector<WORD>{kJapanese}, what + ": held in the languages " + list);
}

// AU_ICO's 32 x 32 image in 32-bit colour (image 2, after the 16-colour one)
// as an icon of this process, for drawing: the image that the icon control
// shows on a display of more than 256 colours.
HICON LoadProgramIcon(const ProgramResources& resources) {
  std::string image = resources.Bytes(RT_ICON, MAKEINTRESOURCEA(2), "the icon image 2");
  const HICON icon =
      CreateIconFromResourceEx(reinterpret_cast<BYTE*>(image.data()),
                               static_cast<DWORD>(image.size()), TRUE, 0x00030000, 32, 32, 0);
  Require(icon != nullptr, "the icon image makes an icon");
  return icon;
}

// Whether the control shows the icon: its pixels are the icon drawn over the
// dialog's background.
bool ShowsIcon(HWND control, HICON icon, int& differing) {
  const RECT r = WindowRect(control);
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  const Image shown = CaptureScreen(r);
  // The background beside the control, inside the dialog.
  RECT beside{r.left - 4, r.top, r.left - 3, r.top + 1};
  const std::uint32_t background = CaptureScreen(beside).At(0, 0);
  PixelCanvas canvas(width, height);
  canvas.Fill(background);
  DrawIconEx(canvas.dc(), 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
  const Image drawn = canvas.Pixels();
  differing = 0;
  for (int i = 0; i < width * height; ++i) differing += drawn.pixels[i] != shown.pixels[i];
  return width == 32 && height == 32 && differing == 0;
}

// ---------------------------------------------------------------------------
// The About box

// What every opening shows: modal to the settings window, its size and place,
// caption and the five children.
void ExpectAboutOpen(HWND about, HWND settings, const std::string& what) {
  ExpectBytes(ClassOf(about), "#32770", what + ": class");
  ExpectBytes(TitleOf(about), expected::kAboutCaption, what + ": caption");
  Expect(GetWindow(about, GW_OWNER) == settings, what + ": owned by the settings window");
  Expect(!IsWindowEnabled(settings), what + ": the settings window is disabled meanwhile");
  ExpectCentred(about, 288, 191, what + ": ");
  ExpectEq(static_cast<long long>(ChildrenOf(about).size()), 5, what + ": number of controls");
}

// The About box in full: the frame, the five controls with their exact texts,
// styles and places, and the program's icon on the screen.
SCENARIO(about_box) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 0, 1});
  const std::optional<std::string> ini = IniOf(scratch);
  Program program(scratch.exe(), "");
  const HWND settings = WaitSettingsWindow(program);
  Click(settings, kMessage);  // the boxes and the Apply button in a state of their own
  const Checks checks = ReadChecks(settings);
  ExpectApply(settings, true, "before the About box");

  const HWND about = OpenAbout(program, settings);
  ExpectAboutOpen(about, settings, "About box");
  const DWORD style = static_cast<DWORD>(GetWindowLongA(about, GWL_STYLE));
  // The platform adds WS_CLIPSIBLINGS to a top-level window and DS_3DLOOK to
  // every dialog.
  ExpectEq(style & ~(WS_CLIPSIBLINGS | DS_3DLOOK), 0x90C800C0,
           "About box: the template's style without the platform's bits (" + Hex(style) + ")");

  // The description's ソ carries a backslash's byte (0x5C) that must reach
  // the control (see kShiftJisSpellings).
  const std::vector<ControlSpec> children = {
      {kAboutOk, "BUTTON", expected::kOkButton, 0x50010000, {104, 124, 104 + 75, 124 + 25}},
      {5000, "STATIC", expected::kTitleLine, 0x50000000, {96, 24, 96 + 180, 24 + 18}},
      {6000, "STATIC", expected::kDescription, 0x50000000, {96, 48, 96 + 180, 48 + 18}},
      {7000, "STATIC", expected::kAuthorNotice, 0x50000000, {96, 72, 96 + 180, 72 + 18}},
      {kIconChild, "STATIC", nullptr, 0x50000803, {40, 40, 40 + 32, 40 + 32}},
  };
  ExpectControls(about, children, "About control");
  const std::string notice = ControlText(GetDlgItem(about, 7000));
  Expect(notice.find_first_of("\r\n") == std::string::npos && !notice.empty(),
         "the author's notice is one line");
  Expect(FocusOf(about) == GetDlgItem(about, kAboutOk), "the OK button has the focus");

  // The icon: the control holds one, and the screen shows AU_ICO's image.
  const HWND iconChild = GetDlgItem(about, kIconChild);
  Expect(SendTo(iconChild, STM_GETICON) != 0, "the icon control holds an icon");
  {
    const ProgramResources resources;
    const HICON icon = LoadProgramIcon(resources);
    int differing = -1;
    try {
      WaitUntil([&] { return ShowsIcon(iconChild, icon, differing); },
                "the icon control to show AU_ICO", 5000);
    } catch (const Fatal&) {
    }
    Expect(differing == 0, "the screen shows AU_ICO's 32x32 32-bit image at the icon control (" +
                               std::to_string(differing) + " pixels differ)");
    DestroyIcon(icon);
  }
  Shot("about-box", about);

  // Commands of other identifiers leave it open: the other controls', and
  // those beside the dialog keys' (keys_scenarios.cpp).
  for (const int id : {3, 5000, kIconChild}) {
    Tell(about, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  }
  Expect(Answers(about) && IsWindowVisible(about),
         "commands 3, 5000 and 8000 leave the About box open");

  EndAbout(about, settings, Closing::kButton, "About box");
  ExpectChecks(settings, checks, "after the About box");
  ExpectApply(settings, true, "after the About box");
  CancelSettings(program, settings, "the end");
  ExpectIni(scratch, ini, "nothing saved");
}

// Opened and ended again and again, by OK, the close box and Alt+F4: each time
// the same box, and the settings window as it was.
SCENARIO(about_reopened) {
  const Scratch scratch(ScratchFolder("run"), Flags{0, 1, 1});
  const std::optional<std::string> ini = IniOf(scratch);
  Program program(scratch.exe(), "");
  const HWND settings = WaitSettingsWindow(program);
  const Checks checks = ReadChecks(settings);
  const Closing endings[] = {Closing::kButton, Closing::kCloseBox, Closing::kAltF4,
                             Closing::kButton, Closing::kCloseBox, Closing::kAltF4};
  int opening = 0;
  for (const Closing ending : endings) {
    const std::string what = "opening " + std::to_string(++opening);
    const HWND about = OpenAbout(program, settings);
    ExpectAboutOpen(about, settings, what);
    ExpectBytes(ControlText(GetDlgItem(about, 5000)), expected::kTitleLine, what + ": title line");
    Expect(SendTo(GetDlgItem(about, kIconChild), STM_GETICON) != 0, what + ": the icon shown");
    EndAbout(about, settings, ending, what);
    ExpectChecks(settings, checks, what + ", after");
    ExpectApply(settings, false, what + ", after");
  }
  // The window takes input again.
  Click(settings, kWarnOverWrite);
  ExpectApply(settings, true, "a click after the last About box");
  CancelSettings(program, settings, "the end");
  ExpectIni(scratch, ini, "nothing saved");
}

// The template and the icon as the built program holds them.
SCENARIO(resources) {
  const ProgramResources resources;

  const std::string dialog =
      resources.Bytes(RT_DIALOG, MAKEINTRESOURCEA(kTemplateId), "dialog template 2010");
  ExpectOnlyJapanese(resources, RT_DIALOG, MAKEINTRESOURCEA(kTemplateId), "dialog template 2010");
  Fields t(dialog);
  const std::uint32_t style = t.U32();
  ExpectEq(style, 0x90C800C0, "template style " + Hex(style) + " (a standard template)");
  ExpectEq(t.U32(), 0, "template extended style");
  ExpectEq(t.U16(), 0, "template controls");
  ExpectEq(t.I16(), 0, "template x");
  ExpectEq(t.I16(), 0, "template y");
  ExpectEq(t.I16(), 172, "template width");
  ExpectEq(t.I16(), 120, "template height");
  ExpectEq(t.U16(), 0, "template menu: none");
  ExpectEq(t.U16(), 0, "template window class: the platform's dialog class");
  ExpectUtf16(t.Text(), u"バージョン情報", "template caption");
  ExpectEq(t.U16(), 9, "template font size in points");
  ExpectUtf16(t.Text(), u"ＭＳ Ｐゴシック", "template font");
  ExpectEq(static_cast<long long>(dialog.size()), static_cast<long long>(t.at()),
           "template size: nothing follows the font");

  const std::string group =
      resources.Bytes(RT_GROUP_ICON, expected::kIconName, "icon group AU_ICO");
  ExpectOnlyJapanese(resources, RT_GROUP_ICON, expected::kIconName, "icon group AU_ICO");
  Fields g(group);
  ExpectEq(g.U16(), 0, "icon group: reserved");
  ExpectEq(g.U16(), 1, "icon group: type icon");
  // The 16-colour image first, then 32, 16, 24, 48 and 256 pixels in 32-bit
  // colour (read back from the built file in tests/exe as well).
  ExpectEq(g.U16(), 6, "icon group: six images");
  ExpectEq(g.U8(), 32, "icon group entry: width");
  ExpectEq(g.U8(), 32, "icon group entry: height");
  ExpectEq(g.U8(), 16, "icon group entry: colours");
  ExpectEq(g.U8(), 0, "icon group entry: reserved");
  ExpectEq(g.U16(), 1, "icon group entry: planes");
  ExpectEq(g.U16(), 4, "icon group entry: bits per pixel");
  ExpectEq(g.U32(), 744, "icon group entry: bytes of the image");
  ExpectEq(g.U16(), 1, "icon group entry: image identifier");
  ExpectEq(static_cast<long long>(group.size()), 6 + 14 * 6, "icon group: size");

  const std::string image = resources.Bytes(RT_ICON, MAKEINTRESOURCEA(1), "icon image 1");
  ExpectOnlyJapanese(resources, RT_ICON, MAKEINTRESOURCEA(1), "icon image 1");
  ExpectEq(static_cast<long long>(image.size()), 744, "icon image 1: bytes");
  Fields h(image);
  ExpectEq(h.U32(), 40, "icon image: header size (BITMAPINFOHEADER)");
  ExpectEq(h.U32(), 32, "icon image: width");
  ExpectEq(h.U32(), 64, "icon image: height, image and mask");
  ExpectEq(h.U16(), 1, "icon image: planes");
  ExpectEq(h.U16(), 4, "icon image: bits per pixel");
  ExpectEq(h.U32(), BI_RGB, "icon image: uncompressed");
  for (int i = 0; i < 5; ++i) h.U32();  // image size, resolution, colours used and important
  // The standard 16 colours (0xRRGGBB), then 32 x 32 4-bit pixels and the
  // 1-bit mask: 40 + 64 + 512 + 128 bytes.
  const std::uint32_t standard[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  bool palette = true;
  std::string shown;
  for (const std::uint32_t colour : standard) {
    const std::uint32_t entry = h.U32();
    palette = palette && entry == colour;
    if (!shown.empty()) shown += ' ';
    shown += Hex(entry);
  }
  Expect(palette, "icon image: the standard 16-colour palette (" + shown + ")");
}

}  // namespace
}  // namespace wine_e2e
