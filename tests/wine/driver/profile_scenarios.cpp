// The program's own au.ini reader and writer (settings_file/ini_file.cpp, compiled
// into the driver) against the platform's private-profile functions, on the
// same files: ANSI, UTF-8 with a byte-order mark, UTF-16 either way round,
// values in quotes. Then tobrino.exe itself with such files: the settings
// window loads and saves them as the platform would, and a conversion honours
// the flags that they hold.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "box_styles.h"
#include "settings_file/ini_file.h"
#include "settings_window.h"
#include "tests/support/expected_texts.h"
#include "tests/support/ini_numbers.h"
#include "tests/support/utf16.h"

namespace wine_e2e {
namespace {

using tobrino::testing::kUtf16BeMark;
using tobrino::testing::kUtf16LeMark;
using tobrino::testing::Utf16Be;
using tobrino::testing::Utf16Bytes;
using tobrino::testing::Utf16Le;

constexpr char kSection[] = "Parameters";
constexpr const char* kKeys[] = {"WarnOverWrite", "Message", "ConvertToMono"};

// The driver's narrow texts are compiled to Shift-JIS: the UTF-8 bytes of
// these files are written out.
const std::string kUtf8 = "\xEF\xBB\xBF";
const std::string kSetteiUtf8 = "\xE8\xA8\xAD\xE5\xAE\x9A";  // 設定
const std::string kSoUtf8 = "\xE3\x82\xBD";                  // ソ

struct Fixture {
  const char* name;
  std::string bytes;
};

// A folder of the scenario's own, emptied first and removed again when no
// check failed.
class ProfileFolder {
 public:
  ProfileFolder() : folder_(ScratchFolder("files")), failuresBefore_(FailureCount()) {
    MakeEmptyFolder(folder_);
  }
  ~ProfileFolder() {
    if (FailureCount() == failuresBefore_) RemoveFolder(folder_);
  }
  ProfileFolder(const ProfileFolder&) = delete;
  ProfileFolder& operator=(const ProfileFolder&) = delete;
  // Every file gets a name of its own: the platform keeps the profiles that it
  // has read, and a file written again at once may be taken for the same.
  std::string NewFile(const std::string& what) {
    return folder_ + "\\" + std::to_string(++count_) + "-" + what + ".ini";
  }

 private:
  std::string folder_;
  int failuresBefore_;
  int count_ = 0;
};

// A UTF-8 text in the ANSI code page, as the "A" functions give it.
std::string Utf8ToAnsi(const std::string& text) {
  if (text.empty()) return text;
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
  const int bytes =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), units, ansi.data(), bytes, nullptr, nullptr);
  return ansi;
}

// What the platform reads from the file: every section with its entries, as
// the section functions list them.
std::string ProfileView(const std::string& path) {
  std::vector<char> names(1 << 16);
  const DWORD namesLength =
      GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), path.c_str());
  std::string view;
  for (const char* name = names.data(); name < names.data() + namesLength && *name;
       name += std::strlen(name) + 1) {
    std::vector<char> entries(1 << 16);
    const DWORD length = GetPrivateProfileSectionA(
        name, entries.data(), static_cast<DWORD>(entries.size()), path.c_str());
    view += std::string("[") + name + "]";
    for (const char* entry = entries.data(); entry < entries.data() + length && *entry;
         entry += std::strlen(entry) + 1) {
      view += std::string(" {") + entry + "}";
    }
    view += "\n";
  }
  return view;
}

void Flush(const std::string& path) {
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
}

// ---------------------------------------------------------------------------

const std::vector<Fixture>& ReadFixtures() {
  static const std::vector<Fixture> fixtures = {
      {"ANSI", "[Parameters]\r\nWarnOverWrite=1\r\nMessage=0\r\nConvertToMono=2\r\n"},
      {"ANSI, LF, Shift-JIS comment, other sections",
       "; Tobrino の設定\n[Other]\nMessage=5\n[parameters]\nwarnoverwrite = 2 \nMESSAGE=-1\n"
       "[Last]\nConvertToMono=1\n"},
      {"ANSI, quoted",
       "[Parameters]\r\nWarnOverWrite=\"1\"\r\nMessage='1'\r\nConvertToMono=\"0\"\r\n"},
      {"ANSI, quotes on one side or unequal",
       "[Parameters]\r\nWarnOverWrite=\"1\r\nMessage=1\"\r\nConvertToMono='1\"\r\n"},
      {"ANSI, blanks inside and outside quotes",
       "[Parameters]\r\n  WarnOverWrite = \" 1 \" \r\nMessage=\"\"\r\nConvertToMono=\t'-1'\t\r\n"},
      {"ANSI, quoted values that are no numbers",
       "[Parameters]\r\nWarnOverWrite=\"abc\"\r\nMessage=\"12abc\"\r\nConvertToMono=\"\"1\"\"\r\n"},
      {"ANSI, quotes that do not end the value",
       "[Parameters]\r\nWarnOverWrite=\"1\" ;c\r\nMessage=\"2\" x\r\nConvertToMono=x\"1\"\r\n"},
      {"ANSI, empty", ""},
      {"UTF-8 mark", kUtf8 + "[Parameters]\r\nWarnOverWrite=1\r\nMessage=2\r\n"},
      {"UTF-8 mark, LF, quoted",
       kUtf8 + "[Parameters]\nWarnOverWrite=\"1\"\nMessage='0'\nConvertToMono=\" 3\"\n"},
      {"UTF-8 mark, Japanese", kUtf8 + "; " + kSetteiUtf8 +
                                   "\r\n[Other]\r\nMessage=1\r\n[Parameters]\r\nMessage=" +
                                   kSoUtf8 + "\r\nConvertToMono=1\r\n"},
      {"UTF-8 mark alone", kUtf8},
      {"two UTF-8 marks", kUtf8 + kUtf8 + "[Parameters]\r\nWarnOverWrite=1\r\n"},
      {"UTF-8 mark on the second line", "; c\r\n" + kUtf8 + "[Parameters]\r\nWarnOverWrite=1\r\n"},
      {"UTF-16 LE",
       Utf16Le(u"[Parameters]\r\nWarnOverWrite=1\r\nMessage=0\r\nConvertToMono=2\r\n")},
      {"UTF-16 LE, LF, quoted",
       Utf16Le(u"[Parameters]\nWarnOverWrite=\"1\"\nMessage='1'\nConvertToMono=\"-1\"\n")},
      {"UTF-16 LE, Japanese and an emoji",
       Utf16Le(u"; 設定 \U0001F3B5\r\n[Parameters]\r\nWarnOverWrite=ソ\r\nMessage=1\r\n")},
      {"UTF-16 BE",
       Utf16Be(u"[Parameters]\r\nWarnOverWrite=0\r\nMessage=1\r\nConvertToMono=1\r\n")},
      {"UTF-16 BE, quoted", Utf16Be(u"[Parameters]\r\nWarnOverWrite='1'\r\nMessage=\"\"\r\n")},
      {"UTF-16 LE mark alone", kUtf16LeMark},
      {"UTF-16 BE mark alone", kUtf16BeMark},
      {"UTF-16 LE without a mark",
       Utf16Bytes(u"[Parameters]\r\nWarnOverWrite=1\r\nMessage=1\r\n", false)},
  };
  return fixtures;
}

// Each key of each file, as a number with the defaults 0 and 1 (the settings
// window's and the converter's) and as text, read by both.
SCENARIO(profile_reading) {
  ProfileFolder folder;
  for (const Fixture& fixture : ReadFixtures()) {
    std::printf("-- %s\n", fixture.name);
    const std::string path = folder.NewFile("read");
    WriteWholeFile(path, fixture.bytes);
    const tobrino::ini::FileText text = tobrino::ini::DecodeFile(fixture.bytes);
    for (const char* key : kKeys) {
      const std::string what = std::string(fixture.name) + ", " + key;
      for (const int fallback : {0, 1}) {
        const auto platform =
            static_cast<std::int32_t>(GetPrivateProfileIntA(kSection, key, fallback, path.c_str()));
        ExpectEq(tobrino::testing::GetFileInt(fixture.bytes, kSection, key, fallback), platform,
                 what + ", default " + std::to_string(fallback) + ": the number");
      }
      char buffer[256];
      const char kMissing[] = "\x01missing";
      const DWORD length =
          GetPrivateProfileStringA(kSection, key, kMissing, buffer, sizeof buffer, path.c_str());
      const std::string platform(buffer, length);
      const std::optional<std::string_view> found =
          tobrino::ini::FindValue(text.text, kSection, key);
      std::string ours = kMissing;
      if (found) {
        ours = text.encoding == tobrino::ini::Encoding::kAnsi ? std::string(*found)
                                                              : Utf8ToAnsi(std::string(*found));
      }
      ExpectBytes(ours, platform, what + ": the text");
    }
  }
}

// ---------------------------------------------------------------------------

struct WriteFixture {
  const char* name;
  std::string bytes;
  // Empty: the same bytes as the platform's file. Else how the platform's own
  // file differs in form, where ours keeps the file as it was.
  const char* unlike;
};

const std::vector<WriteFixture>& WriteFixtures() {
  static const std::vector<WriteFixture> fixtures = {
      {"ANSI", "[Parameters]\r\nWarnOverWrite=1\r\nMessage=0\r\n", ""},
      {"ANSI, quoted, comments and other sections",
       "; top\r\n[Other]\r\nx=1\r\n[Parameters]\r\nWarnOverWrite=\"1\"\r\n; inside\r\n"
       "Extra=kept\r\n[Last]\r\nKey=1\r\n",
       ""},
      {"ANSI, no such section", "[Other]\r\nx=1\r\n", ""},
      {"ANSI, last line without a line feed", "[Parameters]\r\nMessage='0'", ""},
      {"ANSI, empty", "", ""},
      {"UTF-8 mark", kUtf8 + "[Parameters]\r\nWarnOverWrite=\"0\"\r\nMessage=0\r\n", ""},
      {"UTF-8 mark alone", kUtf8, ""},
      {"UTF-8 mark, Japanese, other sections",
       kUtf8 + "; " + kSetteiUtf8 + "\r\n[Other]\r\nName=" + kSoUtf8 + "\r\n[Parameters]\r\n" +
           "ConvertToMono=1\r\n",
       ""},
      {"UTF-16 LE", Utf16Le(u"[Parameters]\r\nWarnOverWrite=1\r\nMessage=0\r\n"), ""},
      {"UTF-16 LE mark alone", kUtf16LeMark, ""},
      {"UTF-16 LE, Japanese, an emoji, a quoted value",
       Utf16Le(u"; 設定 \U0001F3B5\r\n[Other]\r\nName=ソ\r\n[Parameters]\r\nMessage=\"1\"\r\n"),
       ""},
      {"UTF-16 LE, an unpaired surrogate in a comment",
       Utf16Le(u";\xD800\r\n[Parameters]\r\nMessage=1\r\n"), ""},
      {"UTF-16 BE", Utf16Be(u"[Parameters]\r\nWarnOverWrite=1\r\nMessage=0\r\n"), ""},
      {"UTF-16 BE mark alone", kUtf16BeMark, ""},
      {"UTF-16 BE, no such section", Utf16Be(u"[Other]\r\nx=1\r\n"), ""},
      {"ANSI, LF", "[Parameters]\nWarnOverWrite=1\nMessage=0\n", "its lines end in CR LF"},
      {"ANSI, blanks and empty lines",
       "[Other]\r\nName = a value  \r\n\r\n[Parameters]\r\n  WarnOverWrite = \"1\" \r\n\r\n",
       "no blanks around '=', no empty lines"},
      {"UTF-8 mark, LF", kUtf8 + "[Parameters]\nMessage=1\n", "its lines end in CR LF"},
      {"UTF-16 LE, LF", Utf16Le(u"[Parameters]\nMessage=1\n"), "its lines end in CR LF"},
      {"UTF-8 mark, a Shift-JIS comment",
       kUtf8 + "; Tobrino の設定\r\n[Parameters]\r\nMessage=1\r\n",
       "the comment's bytes that are not UTF-8 are lost"},
  };
  return fixtures;
}

// The editor's save: the three keys set in their order, by the platform's
// WritePrivateProfileStringA and by our writer, on copies of the same file.
SCENARIO(profile_writing) {
  ProfileFolder folder;
  const char* values[] = {"0", "1", "0"};
  for (const WriteFixture& fixture : WriteFixtures()) {
    std::printf("-- %s\n", fixture.name);
    const std::string platformPath = folder.NewFile("platform");
    WriteWholeFile(platformPath, fixture.bytes);
    for (int i = 0; i < 3; ++i) {
      Require(WritePrivateProfileStringA(kSection, kKeys[i], values[i], platformPath.c_str()) != 0,
              std::string(fixture.name) + ": the platform writes " + kKeys[i]);
    }
    Flush(platformPath);
    const std::optional<std::string> platform = ReadWholeFile(platformPath);
    Require(platform.has_value(), std::string(fixture.name) + ": the platform's file");

    const std::string ours = tobrino::ini::SetFileValues(
        fixture.bytes, kSection,
        {{kKeys[0], values[0]}, {kKeys[1], values[1]}, {kKeys[2], values[2]}}, "\r\n");
    const std::string oursPath = folder.NewFile("ours");
    WriteWholeFile(oursPath, ours);

    const std::string what = fixture.name;
    if (*fixture.unlike == '\0') {
      ExpectBytes(ours, *platform, what + ": the same bytes as the platform's");
    } else {
      Note(what + ": the platform's file differs in form: " + fixture.unlike);
      Expect(ours != *platform, what + ": the files differ as said");
      const tobrino::ini::FileText before = tobrino::ini::DecodeFile(fixture.bytes);
      const tobrino::ini::FileText after = tobrino::ini::DecodeFile(ours);
      Expect(after.encoding == before.encoding && (before.text.find('\r') != std::string::npos ||
                                                   after.text.find('\r') == std::string::npos),
             what + ": ours keeps the encoding and the line ending");
    }
    ExpectBytes(ours.substr(0, 3), platform->substr(0, 3),
                what + ": the first bytes (the byte-order mark)");
    ExpectBytes(ProfileView(oursPath), ProfileView(platformPath),
                what + ": the platform reads the same sections and entries from both");
    for (int i = 0; i < 3; ++i) {
      ExpectEq(GetPrivateProfileIntA(kSection, kKeys[i], 9, oursPath.c_str()), std::stoi(values[i]),
               what + ": the platform reads " + kKeys[i] + " from ours");
    }
  }
}

// ---------------------------------------------------------------------------

// The three keys as the platform reads them from the file, with `fallback`:
// 1 above 0, else 0.
Checks PlatformChecks(ProfileFolder& folder, const std::string& bytes, int fallback) {
  const std::string path = folder.NewFile("checks");
  WriteWholeFile(path, bytes);
  Checks checks{};
  for (int i = 0; i < 3; ++i) {
    checks[i] = static_cast<std::int32_t>(
                    GetPrivateProfileIntA(kSection, kKeys[i], fallback, path.c_str())) > 0;
  }
  return checks;
}

// The settings window with such an au.ini: its boxes as the platform reads the
// keys, and after a click and OK the file that the platform's own writes give.
SCENARIO(profile_settings_window) {
  const Fixture fixtures[] = {
      {"utf8_mark", kUtf8 + "[Parameters]\r\nWarnOverWrite=1\r\nMessage=0\r\nConvertToMono=1\r\n"},
      {"utf16_le", Utf16Le(u"; 設定\r\n[Parameters]\r\nWarnOverWrite=\"1\"\r\nMessage=1\r\n")},
      {"utf16_be", Utf16Be(u"[Parameters]\r\nMessage='1'\r\nConvertToMono=\"0\"\r\n")},
      {"quoted", "[Parameters]\r\nWarnOverWrite=\"1\"\r\nMessage='1'\r\nConvertToMono=\"\"\r\n"},
  };
  ProfileFolder folder;
  for (const Fixture& fixture : fixtures) {
    std::printf("-- %s\n", fixture.name);
    const std::string what = fixture.name;
    // The window shows what the conversion reads: a missing key on.
    const Checks loaded = PlatformChecks(folder, fixture.bytes, 1);
    Expect(loaded != Checks{0, 0, 0},
           what + ": the platform reads a key on (" + Describe(loaded) + ")");
    const Scratch scratch(ScratchFolder(fixture.name), Flags{});
    SetIni(scratch, fixture.bytes);
    Program program(scratch.exe(), "");
    const HWND window = WaitSettingsWindow(program);
    ExpectChecks(window, loaded, what + ": the boxes as the platform reads au.ini");
    Click(window, settings_id::kMessage);
    Checks saved = loaded;
    saved[1] = 1 - saved[1];
    PostClick(window, settings_id::kOk);
    ExpectClosed(program, window, what + ": OK");

    const std::string platformPath = folder.NewFile("platform");
    WriteWholeFile(platformPath, fixture.bytes);
    for (int i = 0; i < 3; ++i) {
      WritePrivateProfileStringA(kSection, kKeys[i], saved[i] ? "1" : "0", platformPath.c_str());
    }
    Flush(platformPath);
    ExpectIni(scratch, ReadWholeFile(platformPath),
              what + ": au.ini as the platform's own writes leave it");
    ExpectOnlyProgramAndIni(scratch, true, what);
  }
}

// A conversion with such an au.ini beside the program and an older voice.au:
// the overwrite question comes only when WarnOverWrite reads on, the finish
// message only with Message, and the file is mono only with ConvertToMono.
SCENARIO(profile_conversion) {
  const Fixture fixtures[] = {
      {"utf16_le_quoted",
       Utf16Le(u"[Parameters]\r\nWarnOverWrite=\"1\"\r\nMessage='0'\r\nConvertToMono=\"0\"\r\n")},
      {"utf16_be", Utf16Be(u"[Parameters]\r\nWarnOverWrite=0\r\nMessage=0\r\nConvertToMono=1\r\n")},
      {"utf8_mark", kUtf8 + "[Parameters]\r\nWarnOverWrite=0\r\nMessage=0\r\nConvertToMono=0\r\n"},
      {"ansi_quoted",
       "[Parameters]\r\nWarnOverWrite='1'\r\nMessage=\"0\"\r\nConvertToMono=\"1\"\r\n"},
  };
  ProfileFolder folder;
  const std::string old = "an older file of the user's\r\n";
  for (const Fixture& fixture : fixtures) {
    std::printf("-- %s\n", fixture.name);
    const std::string what = fixture.name;
    const Checks flags = PlatformChecks(folder, fixture.bytes, 1);
    Note(what + ": the platform reads WarnOverWrite, Message, ConvertToMono as " + Describe(flags));
    Expect(flags[1] == 0, what + ": the platform reads Message off");
    const Scratch scratch(ScratchFolder(fixture.name), Flags{});
    SetIni(scratch, fixture.bytes);
    scratch.PutInput("voice16s", "voice.wav");
    scratch.Put("voice.au", old);
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    const HWND progress = program.WaitProgressWindow(flags[0] != 0);
    if (flags[0]) {
      const HWND box = program.WaitMessageBox();
      ExpectMessageBox(ReadMessageBox(box), progress,
                       scratch.Path("voice.au") + tobrino::expected::kExistsSuffix, kOverwriteStyle,
                       what + ": the overwrite question");
      PressButton(box, IDYES);
    }
    ExpectQuietExit(program, progress, false, what);
    ExpectReference(scratch.Path("voice.au"), "voice16s", flags[2], what);
    scratch.ExpectFiles({"voice.au", "voice.wav"}, what);
  }
}

}  // namespace
}  // namespace wine_e2e
