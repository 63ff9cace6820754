// Names as a console gives them, relative to its current folder: whole from
// the start, so that the Save As dialog, which moves about the folders, never
// changes what a name means; no pending file outlives its run; a folder under
// the AU file's name is refused.
#include <string>
#include <vector>

#include "box_styles.h"
#include "scenario.h"

namespace wine_e2e {
namespace {

// The Save As dialog, then `name` typed into it and Save pressed; where the
// dialog asks whether to replace the file, Yes.
void SaveAsOver(Program& program, const std::string& name) {
  const HWND dialog = program.WaitSaveAsDialog();
  SendMessageA(FileNameEdit(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
  PostMessageA(FindChild(dialog, "Button", IDOK), BM_CLICK, 0, 0);
  const HWND confirm = program.WaitMessageBox();
  Expect(GetWindow(confirm, GW_OWNER) == dialog, "the dialog asks before replacing " + name);
  PressButton(confirm, IDYES);
  WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); },
            "the Save As dialog to close");
}

// A file that the driver holds open without sharing, so that no other
// program may write it, until this ends.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path) {
    WriteWholeFile(path, "held");
    file_ = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    Require(file_ != INVALID_HANDLE_VALUE, "the driver holds " + path + " without sharing");
  }
  ~HeldFile() { CloseHandle(file_); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// ---------------------------------------------------------------------------

// `tobrino.exe "with space.wav"` in its folder: the questions name the files
// whole; a name in another folder that cannot be written, then one back in
// the WAV file's own folder, which is written; nothing else is left.
SCENARIO(relative_name_save_as) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  scratch.PutInput("voice16s", "with space.wav");
  scratch.Put("with space.au", "old");
  const std::string other = scratch.Path("other");
  MakeEmptyFolder(other);
  const HeldFile held(other + "\\held.au");
  Program program(scratch.exe(), "\"with space.wav\"", Program::InFolder{scratch.folder()});
  const HWND progress = program.WaitProgressWindow();
  PressButton(ExpectBox(program, progress, scratch.Path("with space.au") + expected::kExistsSuffix,
                        kOverwriteStyle, "the question names the AU file whole"),
              IDNO);
  SaveAsOver(program, other + "\\held.au");
  PressButton(ExpectBox(program, progress,
                        WithSystemReason(other + "\\held.au" + expected::kAccessSuffix,
                                         ERROR_SHARING_VIOLATION),
                        kFailureStyle, "the name in the other folder"),
              IDOK);
  SaveAs(program.WaitSaveAsDialog(), scratch.Path("chosen.au"));
  ExpectFinishMessage(program, progress, "a name back in the WAV file's folder");
  ExpectReference(scratch.Path("chosen.au"), "voice16s", 1, "chosen.au");
  ExpectFileBytes(scratch.Path("with space.au"), "old", "the AU file kept");
  scratch.ExpectFiles({"chosen.au", "other", "with space.au", "with space.wav"},
                      "no pending file left beside the WAV file");
  ExpectFolderHolds(other, {"held.au"}, "none in the other folder");
}

// `tobrino.exe c*.wav` in a console: the first file's AU file goes to another
// folder by Save As; the second file is still found where the pattern found
// it, and its AU file goes beside it.
SCENARIO(pattern_then_save_as) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  scratch.PutInput("voice16s", "c1.wav");
  scratch.PutInput("tone8m", "c2.wav");
  scratch.Put("c1.au", "old");
  const std::string other = scratch.Path("other");
  MakeEmptyFolder(other);
  Program program(scratch.exe(), "c*.wav", Program::InFolder{scratch.folder()});
  const HWND progress = program.WaitProgressWindow();
  PressButton(ExpectBox(program, progress, scratch.Path("c1.au") + expected::kExistsSuffix,
                        kOverwriteStyle, "the first file's question"),
              IDNO);
  SaveAs(program.WaitSaveAsDialog(), other + "\\first.au");
  ExpectFinishMessage(program, progress, "both files");
  ExpectReference(other + "\\first.au", "voice16s", 1, "the first file, in the other folder");
  ExpectReference(scratch.Path("c2.au"), "tone8m", 1, "the second file, beside its WAV file");
  scratch.ExpectFiles({"c1.au", "c1.wav", "c2.au", "c2.wav", "other"}, "no pending file left");
  ExpectFolderHolds(other, {"first.au"}, "only the chosen name in the other folder");
}

// Cancel in the Save As dialog, at once or after a name that cannot be
// written: the pending file goes with the run.
SCENARIO(cancelled_save_as_leaves_nothing) {
  for (const bool afterAFailure : {false, true}) {
    const std::string name = afterAFailure ? "after a failure" : "at once";
    std::printf("-- %s\n", name.c_str());
    const Scratch scratch(ScratchFolder(afterAFailure ? "failure" : "at-once"), Flags{1, 1, 1});
    scratch.PutInput("voice16s", "voice.wav");
    scratch.Put("voice.au", "old");
    const std::string other = scratch.Path("other");
    MakeEmptyFolder(other);
    const HeldFile held(other + "\\held.au");
    Program program(scratch.exe(), "voice.wav", Program::InFolder{scratch.folder()});
    const HWND progress = program.WaitProgressWindow();
    PressButton(ExpectBox(program, progress, scratch.Path("voice.au") + expected::kExistsSuffix,
                          kOverwriteStyle, name + ": the question"),
                IDNO);
    if (afterAFailure) {
      SaveAsOver(program, other + "\\held.au");
      PressButton(program.WaitMessageBox(), IDOK);
    }
    PressButton(program.WaitSaveAsDialog(), IDCANCEL);
    ExpectQuietExit(program, progress, true, name + ": cancelled", 1);
    ExpectFileBytes(scratch.Path("voice.au"), "old", name + ": the AU file kept");
    scratch.ExpectFiles({"other", "voice.au", "voice.wav"}, name + ": no pending file left");
    ExpectFolderHolds(other, {"held.au"}, name + ": none in the other folder");
  }
}

// An empty folder under the AU file's name is never replaced: it is refused
// with the access message and the system's reason, after the question when
// that is asked; Save As is offered.
SCENARIO(folder_under_the_au_name) {
  for (const int warn : {0, 1}) {
    const std::string name = warn ? "WarnOverWrite=1" : "WarnOverWrite=0";
    std::printf("-- %s\n", name.c_str());
    const Scratch scratch(ScratchFolder("warn" + std::to_string(warn)), Flags{warn, 1, 1});
    scratch.PutInput("voice16s", "voice.wav");
    const std::string folder = scratch.Path("voice.au");
    Require(CreateDirectoryA(folder.c_str(), nullptr) != FALSE, "a folder voice.au");
    Program program(scratch.exe(), scratch.Path("voice.wav"));
    const HWND progress = program.WaitProgressWindow();
    if (warn) {
      PressButton(ExpectBox(program, progress, folder + expected::kExistsSuffix, kOverwriteStyle,
                            name + ": the question"),
                  IDYES);
    }
    PressButton(ExpectBox(program, progress,
                          WithSystemReason(folder + expected::kAccessSuffix, ERROR_ACCESS_DENIED),
                          kFailureStyle, name + ": the access message"),
                IDOK);
    PressButton(program.WaitSaveAsDialog(), IDCANCEL);
    ExpectQuietExit(program, progress, true, name + ": cancelled", 1);
    Expect((GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
               GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES,
           name + ": voice.au is still a folder");
    ExpectFolderHolds(folder, {}, name + ": the folder still empty");
    scratch.ExpectFiles({"voice.au", "voice.wav"}, name + ": nothing else written");
  }
}

}  // namespace
}  // namespace wine_e2e
