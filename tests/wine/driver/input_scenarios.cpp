// What a user points the program at besides files: a folder dropped on it,
// "*.wav" typed in a console window (no shell expands it on Windows), an
// unquoted list with a missing file in it; and a batch's boxes, which name
// the file they are about.
#include <string>
#include <vector>

#include "box_styles.h"
#include "scenario.h"
#include "tests/wine/inputs.h"

namespace wine_e2e {
namespace {

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

// The one finish message, with the title at the last of `count` files; then
// the end, with nothing more shown. `notWritten`: the message's line about
// the files that were not written, which then make the exit code 1.
void ExpectEnd(Program& program, HWND progress, int count, const std::string& what,
               const std::string& notWritten = "") {
  const int exitCode = notWritten.empty() ? 0 : 1;
  const HWND box = ExpectBox(program, progress, expected::kFinished + notWritten, kFinishStyle,
                             what + ": finish message");
  Expect(!IsWindowVisible(progress), what + ": the progress window hidden for the finish message");
  const std::string last = "Tobrino (" + std::to_string(count) + "/" + std::to_string(count) + ")";
  ExpectBytes(TitleOf(progress), last, what + ": the title at the last file");
  PressButton(box, IDOK);
  ExpectQuietExit(program, progress, false, what, exitCode);
}

void MakeFolder(const std::string& path) {
  if (!CreateDirectoryA(path.c_str(), nullptr)) throw Fatal{"cannot make the folder " + path};
}

// The folder "rec": WAV files in any letter case, one in a folder below; a
// text file, a hidden WAV file and a folder without WAV files, none of
// which is converted.
void PutRecordings(const Scratch& scratch) {
  MakeFolder(scratch.Path("rec"));
  MakeFolder(scratch.Path("rec\\day 2"));
  MakeFolder(scratch.Path("rec\\notes"));
  scratch.PutInput("voice16s", "rec\\a.wav");
  scratch.PutInput("tone8m", "rec\\B.WAV");
  scratch.PutInput("voice16s", "rec\\day 2\\c.wav");
  scratch.PutInput("tone8m", "rec\\hidden.wav");
  SetFileAttributesA(scratch.Path("rec\\hidden.wav").c_str(), FILE_ATTRIBUTE_HIDDEN);
  scratch.Put("rec\\notes\\todo.txt", "not a sound\r\n");
  scratch.Put("rec\\readme.txt", "not a sound\r\n");
}

// ---------------------------------------------------------------------------

// A folder dropped on the program (Explorer quotes its path): its WAV files,
// in name order regardless of case and below it, each beside itself as a
// file dropped alone would be converted; then an empty one, told so.
SCENARIO(dropped_folder) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  PutRecordings(scratch);
  {
    Program program(scratch.exe(), Quoted(scratch.Path("rec")));
    const HWND progress = program.WaitProgressWindow(false);
    ExpectEnd(program, progress, 3, "the folder");
  }
  ExpectReference(scratch.Path("rec\\a.au"), "voice16s", 1, "rec\\a.au");
  ExpectReference(scratch.Path("rec\\B.au"), "tone8m", 1, "rec\\B.au");
  ExpectReference(scratch.Path("rec\\day 2\\c.au"), "voice16s", 1, "rec\\day 2\\c.au");
  ExpectFolderHolds(
      scratch.Path("rec"),
      {"B.WAV", "B.au", "a.au", "a.wav", "day 2", "hidden.wav", "notes", "readme.txt"},
      "the folder");
  ExpectFolderHolds(scratch.Path("rec\\notes"), {"todo.txt"}, "the folder without WAV files");

  // The order is the one the title shows; a question in the second file says so.
  RemoveFolder(scratch.Path("rec"));
  PutRecordings(scratch);
  scratch.Put("rec\\B.au", "the user's own B.au\r\n");
  {
    Program program(scratch.exe(), Quoted(scratch.Path("rec")));
    const HWND progress = program.WaitProgressWindow(false);
    const HWND box =
        ExpectBox(program, progress, scratch.Path("rec\\B.au") + expected::kExistsSuffix,
                  kOverwriteStyle, "the question about B.au");
    // Regardless of case: B.WAV after a.wav.
    ExpectBytes(TitleOf(progress), "Tobrino (2/3)", "B.WAV comes second");
    ExpectReference(scratch.Path("rec\\a.au"), "voice16s", 1, "a.wav first");
    Expect(!FileExists(scratch.Path("rec\\day 2\\c.au")), "day 2 comes last");
    PressButton(box, IDCANCEL);
    ExpectEnd(program, progress, 3, "after Cancel");
  }
  ExpectFileBytes(scratch.Path("rec\\B.au"), "the user's own B.au\r\n", "B.au kept");

  // A folder without a WAV file: one box, and nothing written.
  const std::string notes = scratch.Path("rec\\notes");
  Program program(scratch.exe(), Quoted(notes));
  const HWND progress = program.WaitProgressWindow(false);
  const HWND box = ExpectBox(program, progress, notes + expected::kNoWaveFilesSuffix, kFailureStyle,
                             "the folder without WAV files");
  PressButton(box, IDOK);
  ExpectQuietExit(program, progress, true, "after the folder without WAV files", 1);
  ExpectFolderHolds(notes, {"todo.txt"}, "nothing written");
}

// "tobrino.exe *.wav" typed in a console window in the folder: the files it
// matches, in name order; a pattern that matches nothing is not found.
SCENARIO(wildcard_in_console) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  scratch.PutInput("voice16s", "B.wav");
  scratch.PutInput("tone8m", "a.wav");
  scratch.PutInput("voice16s", "c d.WAV");
  scratch.Put("notes.txt", "not a sound\r\n");
  {
    Program program(scratch.exe(), "*.wav", Program::InFolder{scratch.folder()});
    const HWND progress = program.WaitProgressWindow(false);
    ExpectEnd(program, progress, 3, "*.wav");
  }
  ExpectReference(scratch.Path("a.au"), "tone8m", 1, "a.au");
  ExpectReference(scratch.Path("B.au"), "voice16s", 1, "B.au");
  ExpectReference(scratch.Path("c d.au"), "voice16s", 1, "c d.au");
  scratch.ExpectFiles({"B.au", "B.wav", "a.au", "a.wav", "c d.WAV", "c d.au", "notes.txt"},
                      "*.wav");

  // The questions come in name order regardless of case: a.wav, then B.wav.
  {
    Program program(scratch.exe(), "?.wav", Program::InFolder{scratch.folder()});
    const HWND progress = program.WaitProgressWindow(false);
    // Each named whole, from the folder the console was in.
    const HWND first = ExpectBox(program, progress, scratch.Path("a.au") + expected::kExistsSuffix,
                                 kOverwriteStyle, "a.au exists");
    ExpectBytes(TitleOf(progress), "Tobrino (1/2)", "a.wav first");
    PressButton(first, IDCANCEL);
    const HWND second = ExpectBox(program, progress, scratch.Path("B.au") + expected::kExistsSuffix,
                                  kOverwriteStyle, "B.au exists");
    ExpectBytes(TitleOf(progress), "Tobrino (2/2)", "B.wav second");
    PressButton(second, IDCANCEL);
    ExpectQuietExit(program, progress, true, "both kept");
  }

  // Nothing matched: the pattern is not found, as a missing file is.
  Program program(scratch.exe(), "*.mp3", Program::InFolder{scratch.folder()});
  const HWND progress = program.WaitProgressWindow(false);
  const HWND box = ExpectBox(program, progress, scratch.Path("*.mp3") + expected::kNotFoundSuffix,
                             kFailureStyle, "a pattern that matches nothing");
  PressButton(box, IDOK);
  ExpectQuietExit(program, progress, true, "after the pattern", 1);
  scratch.ExpectFiles({"B.au", "B.wav", "a.au", "a.wav", "c d.WAV", "c d.au", "notes.txt"},
                      "nothing more written");
}

// An unquoted list, as typed in a console window, with a missing file in it:
// the others convert, the missing one gets the not-found box in its turn.
SCENARIO(unquoted_list_missing_file) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  scratch.PutInput("voice16s", "a.wav");
  scratch.PutInput("tone8m", "b.wav");
  const std::string missing = scratch.Path("missing.wav");
  Program program(scratch.exe(),
                  scratch.Path("a.wav") + " " + missing + " " + scratch.Path("b.wav"));
  const HWND progress = program.WaitProgressWindow(false);
  const HWND box =
      ExpectBox(program, progress, missing + expected::kNotFoundSuffix, kFailureStyle, "missing");
  ExpectBytes(TitleOf(progress), "Tobrino (2/3)", "at the missing file");
  ExpectReference(scratch.Path("a.au"), "voice16s", 1, "the first file, before the box");
  Expect(!FileExists(scratch.Path("b.au")), "the third file not yet written");
  PressButton(box, IDOK);
  ExpectEnd(program, progress, 3, "after the missing file", expected::kOneOfThreeNotWritten);
  ExpectReference(scratch.Path("b.au"), "tone8m", 1, "the third file");
  scratch.ExpectFiles({"a.au", "a.wav", "b.au", "b.wav"}, "the list");

  // In a quoted list a name that cannot exist is not found too, whatever the
  // system says of it (here that the name is invalid); alone it cannot be
  // read, as it always was.
  const std::string invalid = scratch.Path("x|y.wav");
  scratch.PutInput("voice16s", "e.wav");
  {
    Program list(scratch.exe(), Quoted(scratch.Path("e.wav")) + " " + Quoted(invalid));
    const HWND window = list.WaitProgressWindow(false);
    const HWND notFound = ExpectBox(list, window, invalid + expected::kNotFoundSuffix,
                                    kFailureStyle, "an invalid name in a list");
    ExpectBytes(TitleOf(window), "Tobrino (2/2)", "at the invalid name");
    PressButton(notFound, IDOK);
    ExpectEnd(list, window, 2, "after the invalid name", expected::kOneOfTwoNotWritten);
  }
  ExpectReference(scratch.Path("e.au"), "voice16s", 1, "the file before the invalid name");
  Program alone(scratch.exe(), Quoted(invalid));
  const HWND window = alone.WaitProgressWindow(false);
  // The system's reason follows on a line of its own.
  const HWND cannotRead = alone.WaitMessageBox();
  const MessageBoxView view = ReadMessageBox(cannotRead);
  Expect(view.text.rfind(std::string(expected::kCannotRead) + "\n", 0) == 0,
         "an invalid name alone: \"" + std::string(expected::kCannotRead) + "\" and the reason");
  Expect(view.owner == window, "an invalid name alone: owned by the progress window");
  PressButton(cannotRead, IDOK);
  ExpectQuietExit(alone, window, true, "after the invalid name alone", 1);
}

// In a batch every box that does not begin with the file's path gets it on
// its first line; the same file alone keeps the box it has always had.
SCENARIO(batch_refusal_names_file) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  scratch.PutInput("voice16s", "a.wav");
  scratch.PutInput("tone8m", "d.wav");
  scratch.Put("bad.wav", "not a wave file at all, but long enough to read a header");
  const std::string bad = scratch.Path("bad.wav");
  {
    Program program(scratch.exe(), Quoted(scratch.Path("a.wav")) + " " + Quoted(bad) + " " +
                                       Quoted(scratch.Path("d.wav")));
    const HWND progress = program.WaitProgressWindow(false);
    const HWND box = ExpectBox(program, progress, bad + "\n" + expected::kNotWave, kFailureStyle,
                               "the refusal in a batch");
    ExpectBytes(TitleOf(progress), "Tobrino (2/3)", "at bad.wav");
    Shot("batch-refusal", box);
    PressButton(box, IDOK);
    ExpectEnd(program, progress, 3, "after the refusal", expected::kOneOfThreeNotWritten);
  }
  ExpectReference(scratch.Path("a.au"), "voice16s", 1, "a.au");
  ExpectReference(scratch.Path("d.au"), "tone8m", 1, "d.au");

  Program program(scratch.exe(), Quoted(bad));
  const HWND progress = program.WaitProgressWindow(false);
  const HWND box =
      ExpectBox(program, progress, expected::kNotWave, kFailureStyle, "the refusal of one file");
  PressButton(box, IDOK);
  ExpectQuietExit(program, progress, true, "after the refusal of one file", 1);
}

}  // namespace
}  // namespace wine_e2e
