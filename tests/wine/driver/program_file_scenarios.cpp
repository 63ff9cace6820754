// tobrino.exe as the system itself reads the file: the version information
// that the file's properties show, the image of AU_ICO that each icon size
// takes, and the manifest's Common Controls 6 in effect in the running
// program.
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "settings_window.h"
#include "tobrino_version.h"

namespace wine_e2e {
namespace {

std::wstring Wide(const std::string& ansi) {
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), n);
  wide.resize(wide.size() - 1);
  return wide;
}

std::string ShowWide(const std::wstring& text) {
  std::string shown;
  for (const wchar_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      char hex[12];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(c));
      shown += hex;
    }
  }
  return shown;
}

// The file's version information block; empty when it has none.
std::vector<char> ReadVersionInfo(const std::wstring& path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  std::vector<char> block(size);
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) block.clear();
  return block;
}

// The value at `path` in the block, as bytes; nullopt when missing.
std::optional<std::string> QueryBytes(const std::vector<char>& block, const wchar_t* path) {
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), path, &value, &length) || value == nullptr) return std::nullopt;
  return std::string(static_cast<const char*>(value), length);
}

std::optional<std::wstring> QueryText(const std::vector<char>& block, const wchar_t* path) {
  void* value = nullptr;
  UINT length = 0;  // in characters, with the terminating NUL
  if (!VerQueryValueW(block.data(), path, &value, &length) || value == nullptr) return std::nullopt;
  std::wstring text(static_cast<const wchar_t*>(value), length);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

// The file's version numbers, from the fixed part of its version information.
std::optional<VS_FIXEDFILEINFO> FixedInfo(const std::wstring& path) {
  const std::vector<char> block = ReadVersionInfo(path);
  if (block.empty()) return std::nullopt;
  const std::optional<std::string> fixed = QueryBytes(block, L"\\");
  if (!fixed || fixed->size() < sizeof(VS_FIXEDFILEINFO)) return std::nullopt;
  VS_FIXEDFILEINFO info;
  std::memcpy(&info, fixed->data(), sizeof info);
  return info;
}

// What the Details tab of the file's properties shows, read through the
// version API: the numbers, the language and every string.
SCENARIO(version_information) {
  const std::wstring program = Wide(CurrentSession().program);
  const std::vector<char> block = ReadVersionInfo(program);
  Require(!block.empty(), "the program has version information");

  const std::optional<VS_FIXEDFILEINFO> fixed = FixedInfo(program);
  Require(fixed.has_value(), "the fixed part of the version information");
  ExpectEq(fixed->dwSignature, 0xFEEF04BD, "signature");
  const DWORD version = MAKELONG(TOBRINO_VERSION_MINOR, TOBRINO_VERSION_MAJOR);
  ExpectEq(fixed->dwFileVersionMS, version, "file version " + Hex(fixed->dwFileVersionMS));
  ExpectEq(fixed->dwFileVersionLS, 0, "file version, low part");
  ExpectEq(fixed->dwProductVersionMS, version, "product version " + Hex(fixed->dwProductVersionMS));
  ExpectEq(fixed->dwProductVersionLS, 0, "product version, low part");
  ExpectEq(fixed->dwFileType, VFT_APP, "an application");
  ExpectEq(fixed->dwFileOS, VOS_NT_WINDOWS32, "for 32- and 64-bit Windows NT");
  ExpectEq(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0, "no debug, pre-release or patch flag");

  const std::optional<std::string> translation = QueryBytes(block, L"\\VarFileInfo\\Translation");
  Require(translation.has_value() && translation->size() == 4, "one translation");
  WORD languageAndPage[2];
  std::memcpy(languageAndPage, translation->data(), sizeof languageAndPage);
  ExpectEq(languageAndPage[0], 0x0411, "language: Japanese");
  ExpectEq(languageAndPage[1], 1200, "code page: UTF-16");

  const struct {
    const wchar_t* key;
    std::wstring value;
  } strings[] = {
      {L"ProductName", L"Tobrino"},
      {L"ProductVersion", L"" TOBRINO_VERSION},
      {L"FileVersion", L"" TOBRINO_VERSION},
      {L"FileDescription", L"Tobrino"},
      {L"LegalCopyright", L"(C) 2026 Tobrino 開発チーム"},
      {L"OriginalFilename", L"tobrino.exe"},
      {L"InternalName", L"tobrino"},
  };
  for (const auto& s : strings) {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\041104B0\\") + s.key;
    const std::optional<std::wstring> value = QueryText(block, path.c_str());
    const std::string what = ShowWide(s.key);
    Require(value.has_value(), what + " is there");
    Expect(*value == s.value,
           what + ": " + ShowWide(*value) +
               (*value == s.value ? "" : " (expected " + ShowWide(s.value) + ")"));
  }
}

// The image of AU_ICO that the system takes for each size on this display:
// the 32-bit one of that size, and at 32 x 32 not the 16-colour one that comes
// first in the group. A static control of style SS_ICON | SS_REALSIZEIMAGE
// (the About box) loads it without a size, as LoadImage with 0 x 0 does.
SCENARIO(icon_images) {
  const HMODULE module =
      LoadLibraryExA(CurrentSession().program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  Require(module != nullptr, "the program loads as data");
  const HRSRC found = FindResourceA(module, "AU_ICO", RT_GROUP_ICON);
  Require(found != nullptr, "the icon group AU_ICO");
  auto* group = static_cast<BYTE*>(LockResource(LoadResource(module, found)));
  Require(group != nullptr, "the icon group loads");
  const struct {
    int size;
    int image;  // the RT_ICON identifier
  } sizes[] = {{16, 3}, {24, 4}, {32, 2}, {48, 5}, {256, 6}};
  for (const auto& s : sizes) {
    const int id = LookupIconIdFromDirectoryEx(group, TRUE, s.size, s.size, LR_DEFAULTCOLOR);
    ExpectEq(id, s.image, std::to_string(s.size) + " pixels: image " + std::to_string(id));
  }

  const HICON icon = static_cast<HICON>(LoadImageA(module, "AU_ICO", IMAGE_ICON, 0, 0, 0));
  Require(icon != nullptr, "AU_ICO loads without a size");
  ICONINFO info{};
  Require(GetIconInfo(icon, &info) != FALSE, "the icon's bitmaps");
  BITMAP colour{};
  GetObjectA(info.hbmColor, sizeof colour, &colour);
  ExpectEq(colour.bmWidth, 32, "without a size: 32 pixels wide");
  ExpectEq(colour.bmHeight, 32, "without a size: 32 pixels high");
  ExpectEq(colour.bmBitsPixel, 32, "without a size: the 32-bit image");
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  DestroyIcon(icon);
  FreeLibrary(module);
}

// The manifest takes effect: the Common Controls that the program has loaded
// (the dialog library links them) are version 6 from the side-by-side store,
// which only the manifest's dependency brings in; without it the loader
// takes the older library of the system folder.
SCENARIO(common_controls_6) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  Program program(scratch.exe(), "");
  const HWND settings = WaitSettingsWindow(program);
  const HANDLE process =
      OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, program.pid());
  Require(process != nullptr, "the program's process opens for reading");
  HMODULE modules[512];
  DWORD bytes = 0;
  const BOOL listed = EnumProcessModules(process, modules, sizeof modules, &bytes);
  std::vector<std::string> controls;
  for (DWORD i = 0; listed && i < bytes / sizeof(HMODULE) && i < std::size(modules); ++i) {
    char path[MAX_PATH] = "";
    if (GetModuleFileNameExA(process, modules[i], path, sizeof path) == 0) continue;
    std::string name = path;
    name = name.substr(name.find_last_of('\\') + 1);
    CharLowerBuffA(name.data(), static_cast<DWORD>(name.size()));
    if (name == "comctl32.dll") controls.push_back(path);
  }
  CloseHandle(process);
  Require(listed != FALSE, "the program's modules are listed");
  Require(controls.size() == 1,
          "one comctl32.dll loaded, found " + std::to_string(controls.size()));
  // The side-by-side store's folder of the assembly that the manifest names
  // (the file's own version resource says 5.x under Wine, so the folder tells).
  std::string folder = controls[0];
  CharLowerBuffA(folder.data(), static_cast<DWORD>(folder.size()));
  Expect(
      folder.find("\\winsxs\\") != std::string::npos &&
          folder.find("microsoft.windows.common-controls_6595b64144ccf1df_6.") != std::string::npos,
      "Common Controls 6 from the side-by-side store: " + controls[0]);
  CancelSettings(program, settings, "the end");
}

}  // namespace
}  // namespace wine_e2e
