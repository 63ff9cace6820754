// File names that the ANSI code page (932) cannot hold: é, ♫, Hangul and an
// emoji. The driver makes the files with the wide functions and starts the
// program with a wide command line, as Explorer does; the program must find
// them, write the AU file under the right name, and show the names whole in
// its boxes and its Save As dialog.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "box_styles.h"
#include "scenario.h"
#include "tests/wine/inputs.h"

namespace wine_e2e {
namespace {

// ANSI text (the driver's Shift-JIS literals, the scratch folders) as UTF-16.
std::wstring Wide(const std::string& ansi) {
  const int n =
      MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), n);
  return wide;
}

// Expects exactly these files besides tobrino.exe and au.ini.
void ExpectWideFiles(const Scratch& scratch, std::vector<std::wstring> names,
                     const std::string& what) {
  names.push_back(L"au.ini");
  names.push_back(L"tobrino.exe");
  std::sort(names.begin(), names.end());
  const std::vector<std::wstring> found = ListFolder(Wide(scratch.folder()));
  std::string list;
  for (const std::wstring& n : found) list += (list.empty() ? "" : ", ") + ShowWide(n);
  Expect(found == names, what + ": the folder holds " + list);
}

// The session's input `input` copied to `name` in the scratch folder.
std::wstring PutWide(const Scratch& scratch, const std::string& input, const std::wstring& name) {
  const std::optional<std::string> bytes =
      ReadWholeFile(CurrentSession().folder + "\\inputs\\" + input + ".wav");
  Require(bytes.has_value(), "the input " + input + " is there");
  const std::wstring path = Wide(scratch.folder()) + L"\\" + name;
  WriteWholeFile(path, *bytes);
  return path;
}

void ExpectReferenceBytes(const std::wstring& path, const std::string& what) {
  const std::optional<std::string> written = ReadWholeFile(path);
  const std::optional<std::string> reference = ReadWholeFile(ReferencePath("voice16s", 1));
  Require(reference.has_value(), "the native reference for voice16s");
  Expect(written && *written == *reference,
         what + ": " + ShowWide(path) + " holds the native command's bytes (" +
             std::to_string(written ? written->size() : 0) + " bytes)");
}

std::wstring Quoted(const std::wstring& path) {
  return L"\"" + path + L"\"";
}

const std::wstring kNames[] = {
    L"café ♫.wav",
    L"한국어 노래.WAV",
    L"\U0001F3B5 song.wav",
};

// Each name converts to its AU name, with the same bytes as an ASCII twin.
SCENARIO(wide_names_convert) {
  std::string twin;
  {
    const Scratch scratch(ScratchFolder("ascii_twin"), Flags{1, 0, 1});
    scratch.PutInput("voice16s", "twin.wav");
    Program program(scratch.exe(), scratch.Path("twin.wav"));
    ExpectQuietExit(program, nullptr, false, "the ASCII twin");
    twin = ReadWholeFile(scratch.Path("twin.au")).value_or("");
    ExpectReference(scratch.Path("twin.au"), "voice16s", 1, "the ASCII twin");
  }
  struct Case {
    const char* name;
    std::wstring wav;
    std::wstring au;
    int warn;
    bool existing;  // an AU file of that name is there, to be replaced
  };
  const Case cases[] = {
      {"accent_and_note", kNames[0], L"café ♫.au", 1, false},
      {"hangul_upper_case_extension", kNames[1], L"한국어 노래.au", 1, false},
      {"emoji", kNames[2], L"\U0001F3B5 song.au", 1, false},
      {"replacing_an_existing_file", kNames[0], L"café ♫.au", 0, true},
  };
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), Flags{c.warn, 0, 1});
    const std::wstring wav = PutWide(scratch, "voice16s", c.wav);
    const std::wstring au = Wide(scratch.folder()) + L"\\" + c.au;
    if (c.existing) WriteWholeFile(au, "the user's older file\r\n");
    Program program(Wide(scratch.exe()), Quoted(wav));
    ExpectQuietExit(program, nullptr, false, c.name);
    const std::optional<std::string> written = ReadWholeFile(au);
    Expect(written && *written == twin,
           std::string(c.name) + ": " + ShowWide(c.au) + " holds the ASCII twin's bytes");
    ExpectReferenceBytes(au, c.name);
    ExpectWideFiles(scratch, {c.wav, c.au}, c.name);
  }
  {  // All three at once, as Explorer passes a selection.
    std::printf("-- all_three_at_once\n");
    const Scratch scratch(ScratchFolder("all_three_at_once"), Flags{1, 0, 1});
    std::wstring commandText;
    for (const std::wstring& name : kNames) {
      commandText +=
          (commandText.empty() ? L"" : L" ") + Quoted(PutWide(scratch, "voice16s", name));
    }
    Program program(Wide(scratch.exe()), commandText);
    ExpectQuietExit(program, nullptr, false, "all three");
    const std::wstring folder = Wide(scratch.folder()) + L"\\";
    ExpectReferenceBytes(folder + L"café ♫.au", "all three");
    ExpectReferenceBytes(folder + L"한국어 노래.au", "all three");
    ExpectReferenceBytes(folder + L"\U0001F3B5 song.au", "all three");
    ExpectWideFiles(
        scratch,
        {kNames[0], kNames[1], kNames[2], L"café ♫.au", L"한국어 노래.au", L"\U0001F3B5 song.au"},
        "all three");
  }
}

// A missing file of such a name: its not-found box names it whole.
SCENARIO(wide_name_missing) {
  const std::wstring names[] = {L"없는 파일 é.wav", L"\U0001F3B5 gone.wav"};
  for (const std::wstring& name : names) {
    std::printf("-- %s\n", ShowWide(name).c_str());
    const Scratch scratch(ScratchFolder("missing"), Flags{1, 1, 1});
    const std::wstring wav = Wide(scratch.folder()) + L"\\" + name;
    Program program(Wide(scratch.exe()), Quoted(wav));
    const HWND progress = program.WaitProgressWindow();
    const HWND box = program.WaitMessageBox();
    ExpectMessageBox(ReadMessageBox(box), progress, wav + Wide(expected::kNotFoundSuffix),
                     kFailureStyle, "not-found box");
    PressButton(box, IDOK);
    ExpectQuietExit(program, progress, true, "after the box", 1);
    ExpectWideFiles(scratch, {}, "nothing written");
  }
}

// The overwrite question and the Save As dialog with such names: the name
// shown in both, and a new one typed into the dialog.
SCENARIO(wide_name_save_as) {
  struct Case {
    const char* name;
    std::wstring wav;  // the input's name
    std::wstring au;   // the AU file already there
    std::wstring typed;
    std::wstring written;
  };
  const Case cases[] = {
      {"hangul_input_saved_as_another", L"한국어 노래.wav", L"한국어 노래.au", L"노래 ♫",
       L"노래 ♫.au"},
      {"ascii_input_saved_as_accented", L"voice.wav", L"voice.au", L"café ♫", L"café ♫.au"},
  };
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), Flags{1, 1, 1});
    const std::wstring folder = Wide(scratch.folder()) + L"\\";
    const std::wstring wav = PutWide(scratch, "voice16s", c.wav);
    const std::string old = "the user's older file\r\n";
    WriteWholeFile(folder + c.au, old);
    Program program(Wide(scratch.exe()), Quoted(wav));
    const HWND progress = program.WaitProgressWindow();
    const HWND question = program.WaitMessageBox();
    ExpectMessageBox(ReadMessageBox(question), progress,
                     folder + c.au + Wide(expected::kExistsSuffix), kOverwriteStyle,
                     std::string(c.name) + ": overwrite question");
    PressButton(question, IDNO);
    const HWND dialog = program.WaitSaveAsDialog();
    ExpectBytes(TitleOf(dialog), expected::kSaveAsTitle, std::string(c.name) + ": Save As title");
    std::wstring offered;
    try {
      WaitUntil([&] { return (offered = FileNameWideText(dialog)) == c.au; },
                "the name in the Save As dialog", 5000);
    } catch (const Fatal&) {
    }
    ExpectWideEq(offered, c.au, std::string(c.name) + ": Save As offers the current name");
    SaveAs(dialog, c.typed);
    const HWND finish = program.WaitMessageBox();
    ExpectMessageBox(ReadMessageBox(finish), progress, expected::kFinished, kFinishStyle,
                     std::string(c.name) + ": finish message");
    PressButton(finish, IDOK);
    ExpectQuietExit(program, progress, false, c.name);
    ExpectReferenceBytes(folder + c.written, c.name);
    Expect(ReadWholeFile(folder + c.au) == old, std::string(c.name) + ": the older file kept");
    ExpectWideFiles(scratch, {c.wav, c.au, c.written}, c.name);
  }
}

}  // namespace
}  // namespace wine_e2e
