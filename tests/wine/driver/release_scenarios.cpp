// The release archive as a user takes it: unpacked into a fresh folder
// (tests/release does that and starts this scenario with the unpacked
// tobrino.exe as the program), the program converts a file dropped on it,
// with the defaults of a missing au.ini, and leaves its own folder as it was.
// Started with any other program, the scenario is skipped.
#include <windows.h>

#include <string>
#include <vector>

#include "box_styles.h"
#include "scenario.h"

namespace wine_e2e {
namespace {

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.find_last_of('\\'));
}

SCENARIO(release_unpacked) {
  const std::string exe = CurrentSession().program;
  const std::string unpacked = FolderOf(exe);
  const std::vector<std::string> release = {"readme.txt", "tobrino.exe"};
  if (ListFolder(unpacked) != release) {
    throw Skipped{"the program is not in a folder unpacked from the release archive (" + unpacked +
                  "); tests/release runs this scenario"};
  }
  Note("the unpacked folder " + unpacked + " holds readme.txt and tobrino.exe");

  // A file of the user's elsewhere, with a blank in its name, as Explorer
  // passes it: in double quotes.
  const int failuresBefore = FailureCount();
  const std::string folder = ScratchFolder("input");
  MakeEmptyFolder(folder);
  const std::string wav = folder + "\\my voice.wav";
  const std::string au = folder + "\\my voice.au";
  if (!CopyFileA((CurrentSession().folder + "\\inputs\\voice16s.wav").c_str(), wav.c_str(),
                 FALSE)) {
    throw Fatal{"cannot copy the input to " + wav};
  }
  Program program(exe, "\"" + wav + "\"");
  // Without au.ini every flag is on: the finish message comes, the two
  // channels are mixed into one.
  const HWND progress = program.WaitProgressWindow(false);
  const HWND box = program.WaitMessageBox();
  ExpectMessageBox(ReadMessageBox(box), progress, tobrino::expected::kFinished, kFinishStyle,
                   "finish message");
  PressButton(box, IDOK);
  ExpectQuietExit(program, progress, false, "the end");
  ExpectReference(au, "voice16s", 1, "the AU file");
  Expect(ListFolder(folder) == (std::vector<std::string>{"my voice.au", "my voice.wav"}),
         "the input's folder holds the input and the AU file");
  Expect(ListFolder(unpacked) == release, "the unpacked folder is as it was: no au.ini written");
  if (FailureCount() == failuresBefore) RemoveFolder(folder);  // else kept for a look
}

}  // namespace
}  // namespace wine_e2e
