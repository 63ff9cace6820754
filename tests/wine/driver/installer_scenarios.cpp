// The Windows installer as a user meets it: msiexec installs it for the user
// alone, the Start menu's shortcut opens the settings window, Send To's
// converts the files and folders sent, the list of installed programs shows
// it with its version, and the uninstall takes everything away but an au.ini
// the user saved. tests/release starts these scenarios with an installer as
// the program; started with anything else, they are skipped.
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

#include "box_styles.h"
#include "scenario.h"
#include "settings_window.h"
#include "tests/support/shell_link.h"
#include "tobrino_version.h"

namespace wine_e2e {
namespace {

using tobrino::testing::ReadShellLink;
using tobrino::testing::ShellLink;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         lstrcmpiA(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.find_last_of('\\'));
}

// The installer under test, or the scenario is skipped.
std::string Installer() {
  const std::string msi = CurrentSession().program;
  if (!EndsWith(msi, ".msi")) {
    throw Skipped{"the program is no installer (" + msi + "); tests/release runs this scenario"};
  }
  return msi;
}

// The folder's path, whether it is there or not (the uninstall removes the
// folders it leaves empty, a fresh prefix's Send To among them).
std::string KnownFolder(int csidl) {
  char path[MAX_PATH];
  if (SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT,
                       path) != S_OK) {
    throw Fatal{"the system names no folder " + std::to_string(csidl)};
  }
  return path;
}

// Where the installer puts things for this user.
struct Places {
  std::string programs;  // %LOCALAPPDATA%\Programs
  std::string folder;    // its Tobrino folder
  std::string exe;
  std::string startMenuLink;
  std::string sendToLink;
};
Places InstallPlaces() {
  Places p;
  p.programs = KnownFolder(CSIDL_LOCAL_APPDATA) + "\\Programs";
  p.folder = p.programs + "\\Tobrino";
  p.exe = p.folder + "\\tobrino.exe";
  p.startMenuLink = KnownFolder(CSIDL_PROGRAMS) + "\\Tobrino.lnk";
  p.sendToLink = KnownFolder(CSIDL_SENDTO) + "\\Tobrino.lnk";
  return p;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An entry named Tobrino in the list of installed programs: the user's or the
// machine's Uninstall key, whose subkey is named by the product code.
struct Listed {
  std::string productCode;
  std::string version;
  std::string publisher;
};

std::string RegistryText(HKEY key, const char* name) {
  char value[512];
  DWORD size = sizeof value;
  if (RegGetValueA(key, nullptr, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return "";
  }
  return value;
}

std::vector<Listed> ListedEntries() {
  std::vector<Listed> found;
  for (const HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY uninstall = nullptr;
    if (RegOpenKeyExA(hive, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                      KEY_READ | KEY_WOW64_64KEY, &uninstall) != ERROR_SUCCESS) {
      continue;
    }
    char name[256];
    for (DWORD i = 0;; ++i) {
      DWORD length = sizeof name;
      if (RegEnumKeyExA(uninstall, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      HKEY entry = nullptr;
      if (RegOpenKeyExA(uninstall, name, 0, KEY_READ | KEY_WOW64_64KEY, &entry) != ERROR_SUCCESS) {
        continue;
      }
      if (RegistryText(entry, "DisplayName") == TOBRINO_PRODUCT_NAME) {
        found.push_back(
            {name, RegistryText(entry, "DisplayVersion"), RegistryText(entry, "Publisher")});
      }
      RegCloseKey(entry);
    }
    RegCloseKey(uninstall);
  }
  return found;
}

std::vector<std::string> ListedVersions() {
  std::vector<std::string> versions;
  for (const Listed& entry : ListedEntries()) versions.push_back(entry.version);
  return versions;
}

bool UserKeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tobrino", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// msiexec with these arguments, quietly; its exit code, its log kept in the
// session folder for a look.
DWORD Msiexec(const std::string& arguments, const std::string& logName) {
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  const std::string log = CurrentSession().folder + "\\" + logName + ".log";
  Program msiexec(std::string(system) + "\\msiexec.exe", arguments + " /qn /l*v \"" + log + "\"");
  return msiexec.WaitExit(180000);
}

// What an earlier run that did not finish left installed goes first.
void UninstallLeftovers() {
  for (const Listed& entry : ListedEntries()) {
    Note("uninstalling " + entry.productCode + ", left installed by an earlier run");
    Msiexec("/x " + entry.productCode, "leftover");
  }
}

std::wstring Wide(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                  wide.data(), static_cast<int>(wide.size())));
  return wide;
}
std::string Ansi(const std::u16string& text) {
  const std::wstring wide(text.begin(), text.end());
  std::string ansi(wide.size() * 2, '\0');
  ansi.resize(WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                  ansi.data(), static_cast<int>(ansi.size()), nullptr, nullptr));
  return ansi;
}

// The same path in any letter case, a folder with a final backslash or without.
bool SamePath(std::u16string a, const std::string& b) {
  if (a.size() > 3 && a.back() == u'\\') a.pop_back();
  const std::wstring wa(a.begin(), a.end());
  return lstrcmpiW(wa.c_str(), Wide(b).c_str()) == 0;
}

// A shortcut the installer made, read back; it must point at the installed exe.
ShellLink ExpectShortcut(const std::string& path, const Places& places, const std::string& what) {
  const std::optional<std::string> bytes = ReadWholeFile(path);
  Require(bytes.has_value(), what + ": " + path + " is there");
  const ShellLink link = ReadShellLink(*bytes);
  Require(link.problem.empty(), what + ": a whole shortcut (" + link.problem + ")");
  Expect(SamePath(link.target, places.exe),
         what + " points at the installed exe (" + Ansi(link.target) + ")");
  Expect(link.arguments.empty(), what + " passes no arguments of its own");
  return link;
}

void ExpectInstalled(const Places& places, const std::string& version, const std::string& what) {
  ExpectFolderHolds(places.folder, {"readme.txt", "tobrino.exe"}, what + ": the program's folder");
  Expect(ListedVersions() == std::vector<std::string>{version},
         what + ": one entry in the installed programs, version " + version);
}

// Everything the installer made is gone, but an au.ini the user saved.
void ExpectUninstalled(const Places& places, bool iniSaved, bool programsBefore,
                       const std::string& what) {
  if (iniSaved) {
    ExpectFolderHolds(places.folder, {"au.ini"}, what + ": only the user's au.ini stays");
  } else {
    Expect(!IsFolder(places.folder), what + ": the program's folder is gone");
    Expect(IsFolder(places.programs) == programsBefore,
           what + ": the Programs folder is as it was before");
  }
  Expect(!FileExists(places.startMenuLink), what + ": the Start menu's shortcut is gone");
  Expect(!FileExists(places.sendToLink), what + ": the Send To shortcut is gone");
  Expect(ListedEntries().empty(), what + ": no entry in the installed programs");
  Expect(!UserKeyExists(), what + ": nothing in the user's registry");
}

// Sends a file and a folder to the Send To shortcut as Explorer does: its
// target with its arguments, then each path in double quotes.
void ConvertThroughSendTo(const ShellLink& link) {
  const std::string folder = ScratchFolder("sent");
  MakeEmptyFolder(folder);
  CreateDirectoryA((folder + "\\rec").c_str(), nullptr);
  const std::string input = CurrentSession().folder + "\\inputs\\voice16s.wav";
  for (const char* name : {"\\my voice.wav", "\\rec\\b.wav"}) {
    Require(CopyFileA(input.c_str(), (folder + name).c_str(), FALSE) != FALSE,
            std::string("the input ") + name + " is copied");
  }
  Program program(Ansi(link.target), "\"" + folder + "\\my voice.wav\" \"" + folder + "\\rec\"");
  // Without au.ini every flag is on: one finish message after both files,
  // the channels mixed into one.
  const HWND progress = program.WaitProgressWindow(false);
  const HWND box = program.WaitMessageBox();
  ExpectMessageBox(ReadMessageBox(box), progress, tobrino::expected::kFinished, kFinishStyle,
                   "Send To: the finish message");
  PressButton(box, IDOK);
  ExpectQuietExit(program, progress, false, "Send To: the end");
  ExpectReference(folder + "\\my voice.au", "voice16s", 1, "Send To: the file's AU file");
  ExpectReference(folder + "\\rec\\b.au", "voice16s", 1, "Send To: the folder's AU file");
  RemoveFolder(folder);
}

// Installed, then used through both shortcuts, then uninstalled; then once
// more, with settings saved in between, which stay.
SCENARIO(installer) {
  const std::string msi = Installer();
  UninstallLeftovers();
  const Places places = InstallPlaces();
  const bool programsBefore = IsFolder(places.programs);
  Note("installing " + msi + " for the user into " + places.folder);

  ExpectEq(Msiexec("/i \"" + msi + "\"", "install"), 0, "msiexec /i exits with 0");
  ExpectInstalled(places, TOBRINO_VERSION, "installed");
  Expect(SameFileContents(places.exe, FolderOf(msi) + "\\tobrino.exe"),
         "the installed exe is the cross build's");
  Expect(SameFileContents(places.folder + "\\readme.txt", FolderOf(msi) + "\\release\\readme.txt"),
         "the installed readme.txt is the archive's");
  for (const Listed& entry : ListedEntries()) {
    Expect(entry.publisher == "The Tobrino developers", "the entry names the publisher");
  }
  const ShellLink startMenu =
      ExpectShortcut(places.startMenuLink, places, "the Start menu's shortcut");
  Expect(SamePath(startMenu.workingDir, places.folder),
         "the Start menu's shortcut starts in the program's folder (" + Ansi(startMenu.workingDir) +
             ")");
  const ShellLink sendTo = ExpectShortcut(places.sendToLink, places, "the Send To shortcut");

  {
    Program settings(Ansi(startMenu.target), Ansi(startMenu.arguments),
                     Program::InFolder{Ansi(startMenu.workingDir)});
    const HWND window = WaitSettingsWindow(settings);
    Note("the Start menu's shortcut opens the settings window");
    CancelSettings(settings, window, "the settings window, cancelled");
  }
  ConvertThroughSendTo(sendTo);
  ExpectFolderHolds(places.folder, {"readme.txt", "tobrino.exe"},
                    "the program's folder after use: no au.ini until settings are saved");

  ExpectEq(Msiexec("/x \"" + msi + "\"", "uninstall"), 0, "msiexec /x exits with 0");
  ExpectUninstalled(places, false, programsBefore, "uninstalled");

  // Settings saved in the program's own folder, which the user can write.
  ExpectEq(Msiexec("/i \"" + msi + "\"", "install-again"), 0, "msiexec /i again exits with 0");
  {
    Program settings(places.exe, "", Program::InFolder{places.folder});
    const HWND window = WaitSettingsWindow(settings);
    Click(window, settings_id::kMessage);
    PostClick(window, settings_id::kOk);
    ExpectClosed(settings, window, "the settings saved with OK");
  }
  ExpectFolderHolds(places.folder, {"au.ini", "readme.txt", "tobrino.exe"},
                    "OK wrote au.ini beside the installed exe");
  ExpectEq(Msiexec("/x \"" + msi + "\"", "uninstall-again"), 0, "msiexec /x again exits with 0");
  ExpectUninstalled(places, true, programsBefore, "uninstalled after settings were saved");
  DeleteFileA((places.folder + "\\au.ini").c_str());
  RemoveDirectoryA(places.folder.c_str());
  if (!programsBefore) RemoveDirectoryA(places.programs.c_str());
}

// The version number in an installer's name, tobrino-<version>-win64.msi.
std::string VersionOf(const std::string& msi) {
  const std::string name = msi.substr(msi.find_last_of('\\') + 1);
  return name.substr(8, name.size() - 8 - std::string("-win64.msi").size());
}

// The program is the installer of this version, in a folder beside an
// installer of an earlier one (tests/release makes it): the later replaces
// the earlier, the earlier does not replace the later.
SCENARIO(installer_upgrade) {
  const std::string msi = Installer();
  std::string older;
  for (const std::string& name : ListFolder(FolderOf(msi))) {
    const std::string path = FolderOf(msi) + "\\" + name;
    if (EndsWith(name, "-win64.msi") && lstrcmpiA(path.c_str(), msi.c_str()) != 0) older = path;
  }
  if (older.empty()) {
    throw Skipped{"no installer of an earlier version beside " + msi + "; tests/release makes one"};
  }
  UninstallLeftovers();
  const Places places = InstallPlaces();
  const bool programsBefore = IsFolder(places.programs);
  const std::string olderVersion = VersionOf(older);
  const std::string version = VersionOf(msi);
  Note("the earlier version " + olderVersion + ", then " + version);

  ExpectEq(Msiexec("/i \"" + older + "\"", "upgrade-older"), 0, "the earlier version installs");
  ExpectInstalled(places, olderVersion, "the earlier version installed");
  ExpectEq(Msiexec("/i \"" + msi + "\"", "upgrade-later"), 0, "the later version installs");
  ExpectInstalled(places, version, "the later version installed over it");
  ExpectShortcut(places.startMenuLink, places, "the Start menu's shortcut");
  ExpectShortcut(places.sendToLink, places, "the Send To shortcut");

  Expect(Msiexec("/i \"" + older + "\"", "upgrade-downgrade") != 0,
         "the earlier version refuses to install over the later");
  ExpectInstalled(places, version, "the later version stays");

  ExpectEq(Msiexec("/x \"" + msi + "\"", "upgrade-uninstall"), 0, "the later version uninstalls");
  ExpectUninstalled(places, false, programsBefore, "uninstalled");
}

}  // namespace
}  // namespace wine_e2e
