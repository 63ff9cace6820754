// Converter mode against the file system: a WAV file that another process
// holds open, and an AU file that does not fit on the disk. (An AU file held
// open by another process is the access_failure scenario's.)
#include <cstdio>

#include "box_styles.h"
#include "scenario.h"

namespace wine_e2e {
namespace {

// The input held open without sharing by the driver, another process: the
// program cannot read it, says so, writes nothing and leaves it unchanged.
SCENARIO(locked_input) {
  struct Case {
    const char* name;
    DWORD access;  // the holder's access; it shares nothing
  };
  const Case cases[] = {
      {"held_for_reading", GENERIC_READ},
      {"held_for_writing", GENERIC_WRITE},
  };
  const std::optional<std::string> input =
      ReadWholeFile(CurrentSession().folder + "\\inputs\\voice16s.wav");
  Require(input.has_value(), "the session's input voice16s.wav");
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), Flags{1, 1, 1});
    scratch.PutInput("voice16s", "voice.wav");
    const std::string wav = scratch.Path("voice.wav");
    const HANDLE held = CreateFileA(wav.c_str(), c.access, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    Require(held != INVALID_HANDLE_VALUE, std::string(c.name) + ": the driver holds voice.wav");
    Program program(scratch.exe(), wav);
    const HWND progress = program.WaitProgressWindow();
    const HWND box = program.WaitMessageBox();
    ExpectMessageBox(ReadMessageBox(box), progress,
                     WithSystemReason(expected::kCannotRead, ERROR_SHARING_VIOLATION),
                     kFailureStyle, std::string(c.name) + ": the input cannot be read");
    PressButton(box, IDOK);
    ExpectQuietExit(program, progress, true, c.name, 1);
    CloseHandle(held);
    ExpectFileBytes(wav, *input, std::string(c.name) + ": the input");
    scratch.ExpectFiles({"voice.wav"}, std::string(c.name) + ": no AU file");
  }
}

// The AU file on a disk without room for it: the access message and the Save
// As dialog; cancelled, no part of the file stays and there is no finish
// message; a name on another disk then takes the whole file.
SCENARIO(full_disk_output) {
  struct Case {
    const char* name;
    int warn;
    std::uint64_t room;  // free bytes left: none, or less than the 4825 the file needs
    bool saveElsewhere;  // in Save As, a folder with room; else cancel
  };
  const Case cases[] = {
      {"no_room_cancel", 0, 0, false},
      {"room_for_a_part_cancel", 0, 4096, false},
      {"room_for_a_part_warn_cancel", 1, 4096, false},
      {"no_room_saved_elsewhere", 1, 0, true},
  };
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(FullDiskFolder(c.name), Flags{c.warn, 1, 1});
    scratch.PutInput("voice16s", "voice.wav");
    FillDisk(scratch.folder(), c.room);
    const std::string target = scratch.Path("voice.au");
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    const HWND progress = program.WaitProgressWindow();
    const HWND box = program.WaitMessageBox();
    ExpectMessageBox(ReadMessageBox(box), progress,
                     WithSystemReason(target + expected::kAccessSuffix, ERROR_DISK_FULL),
                     kFailureStyle, std::string(c.name) + ": access message");
    PressButton(box, IDOK);
    const HWND dialog = program.WaitSaveAsDialog();
    ExpectBytes(TitleOf(dialog), expected::kSaveAsTitle, std::string(c.name) + ": Save As title");
    Expect(GetWindow(dialog, GW_OWNER) == progress,
           std::string(c.name) + ": Save As owned by the progress window");
    if (c.saveElsewhere) {
      const std::string elsewhere = ScratchFolder(std::string(c.name) + "_elsewhere");
      MakeEmptyFolder(elsewhere);
      SaveAs(dialog, elsewhere + "\\saved");
      const HWND finish = program.WaitMessageBox();
      ExpectMessageBox(ReadMessageBox(finish), progress, expected::kFinished, MB_OK,
                       std::string(c.name) + ": finish message");
      PressButton(finish, IDOK);
      ExpectQuietExit(program, progress, false, c.name);
      ExpectReference(elsewhere + "\\saved.au", "voice16s", 1, c.name);
      RemoveFolder(elsewhere);
    } else {
      PressButton(dialog, IDCANCEL);
      ExpectQuietExit(program, progress, true, c.name, 1);
    }
    scratch.ExpectFiles({kFillerName, "voice.wav"}, std::string(c.name) + ": no part of voice.au");
    ExpectEq(static_cast<long long>(FreeBytes(scratch.folder())), static_cast<long long>(c.room),
             std::string(c.name) + ": free bytes afterwards");
  }
}

}  // namespace
}  // namespace wine_e2e
