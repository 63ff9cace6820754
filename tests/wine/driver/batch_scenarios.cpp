// Several files on one command line, as Explorer passes a selection dropped on
// the program: each converted as it would be alone, one progress window for
// them all, its title telling which file it is at.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "box_styles.h"
#include "scenario.h"
#include "tests/wine/inputs.h"

namespace wine_e2e {
namespace {

constexpr int kAbortButtonId = 10000;
constexpr int kFrameId = 10100;
constexpr int kFrameWidth = 289;

// The three files of a batch: what each is made of and its name.
struct BatchFile {
  const char* input;
  const char* name;
  const char* au;
};
const BatchFile kThree[] = {
    {"voice16s", "a.wav", "a.au"},
    {"tone8m", "b c.wav", "b c.au"},
    {"voice16s", "d.wav", "d.au"},
};

void ExpectTitle(HWND progress, const std::string& title, const std::string& what) {
  ExpectBytes(TitleOf(progress), title, what + ": the progress window's title");
}

// The one finish message, after the last file, with the window hidden and its
// title at the last file; then the program ends with nothing more shown.
// `notWritten`: the message's line about the files of the batch that were
// not written, which then make the exit code 1.
void ExpectEnd(Program& program, HWND progress, const std::string& what,
               const std::string& notWritten = "") {
  const int exitCode = notWritten.empty() ? 0 : 1;
  const HWND box = ExpectBox(program, progress, expected::kFinished + notWritten, kFinishStyle,
                             what + ": finish message");
  Expect(!IsWindowVisible(progress), what + ": the progress window hidden for the finish message");
  ExpectTitle(progress, "Tobrino (3/3)", what + ", at the end");
  PressButton(box, IDOK);
  ExpectQuietExit(program, progress, false, what, exitCode);
}

// Every file of the batch holds the native command's conversion.
void ExpectAllConverted(const Scratch& scratch, const std::string& what) {
  for (const BatchFile& f : kThree) {
    ExpectReference(scratch.Path(f.au), f.input, 1, what + ": " + f.au);
  }
}

void PutThree(const Scratch& scratch) {
  for (const BatchFile& f : kThree) scratch.PutInput(f.input, f.name);
}

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

// The second file's bar, as the run draws it, in a frame emptied of the
// first file's full bar: blue only as far as its own black edge, at one of
// the widths of the slow input's loop.
void ExpectEmptiedFrame(HWND progress) {
  const HWND frame = FindChild(progress, "Static", kFrameId);
  std::vector<int> widths = BarWidths(kSlowFrames, 1, kFrameWidth);
  widths.resize(widths.size() - 2);
  BarReading bar;
  std::vector<std::string> seen;  // each reading once, in order
  try {
    WaitUntil(
        [&] {
          // The window's thread puts the run's drawing on the screen when it
          // next handles a message.
          DWORD_PTR result = 0;
          SendMessageTimeoutA(progress, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result);
          bar = ReadBar(frame);
          const std::string saw =
              bar.valid ? "a bar " + std::to_string(bar.width) + " pixels wide" : bar.problem;
          if (std::find(seen.begin(), seen.end(), saw) == seen.end()) seen.push_back(saw);
          return bar.valid && std::find(widths.begin(), widths.end(), bar.width) != widths.end();
        },
        "the second file's bar", 20000);
  } catch (const Fatal&) {
  }
  std::string readings;
  for (const std::string& r : seen) readings += (readings.empty() ? "" : "; ") + r;
  Expect(bar.valid && bar.width < kFrameWidth,
         "the second file's bar starts in an empty frame (seen: " + readings + ")");
}

// ---------------------------------------------------------------------------

// Three files at once, written as Explorer and "Send to" write them: every
// one converted to the bytes a run of it alone writes, one finish message.
SCENARIO(batch_three_files) {
  struct Case {
    const char* name;
    bool quoteFirst;
    bool quoteLast;
  };
  const Case cases[] = {
      {"all_quoted", true, true},
      {"quoted_quoted_with_blank_unquoted", true, false},
      // Explorer quotes only the path with a blank: the text starts unquoted.
      {"only_the_blank_quoted", false, false},
  };
  for (const Case& c : cases) {
    std::printf("-- %s\n", c.name);
    const Scratch scratch(ScratchFolder(c.name), Flags{1, 1, 1});
    PutThree(scratch);
    const std::string a = scratch.Path("a.wav");
    const std::string d = scratch.Path("d.wav");
    Program program(scratch.exe(), (c.quoteFirst ? Quoted(a) : a) + " " +
                                       Quoted(scratch.Path("b c.wav")) + " " +
                                       (c.quoteLast ? Quoted(d) : d));
    const HWND progress = program.WaitProgressWindow(false);
    ExpectEnd(program, progress, c.name);
    ExpectAllConverted(scratch, c.name);
    scratch.ExpectFiles({"a.au", "a.wav", "b c.au", "b c.wav", "d.au", "d.wav"}, c.name);
  }
}

// A missing file in the middle: its box, owned by the progress window whose
// title tells its place; then the rest are converted.
SCENARIO(batch_missing_file) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  PutThree(scratch);
  const std::string missing = scratch.Path("missing.wav");
  Program program(scratch.exe(), Quoted(scratch.Path("a.wav")) + " " + Quoted(missing) + " " +
                                     Quoted(scratch.Path("d.wav")));
  const HWND progress = program.WaitProgressWindow(false);
  const HWND box = ExpectBox(program, progress, missing + expected::kNotFoundSuffix, kFailureStyle,
                             "missing file");
  Expect(IsWindowVisible(progress), "the progress window is visible with the box");
  ExpectTitle(progress, "Tobrino (2/3)", "at the missing file");
  ExpectReference(scratch.Path("a.au"), "voice16s", 1, "the first file, before the second");
  Expect(!FileExists(scratch.Path("d.au")), "the third file not yet written");
  PressButton(box, IDOK);
  ExpectEnd(program, progress, "after the missing file", expected::kOneOfThreeNotWritten);
  ExpectReference(scratch.Path("d.au"), "voice16s", 1, "the third file");
  scratch.ExpectFiles({"a.au", "a.wav", "b c.wav", "d.au", "d.wav"}, "the batch");
}

// Cancel at one file's overwrite question skips that file only.
SCENARIO(batch_cancel_one_file) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  PutThree(scratch);
  const std::string old = "the user's own b c.au\r\n";
  scratch.Put("b c.au", old);
  Program program(scratch.exe(), Quoted(scratch.Path("a.wav")) + " " +
                                     Quoted(scratch.Path("b c.wav")) + " " + scratch.Path("d.wav"));
  const HWND progress = program.WaitProgressWindow(false);
  const HWND box = ExpectBox(program, progress, scratch.Path("b c.au") + expected::kExistsSuffix,
                             kOverwriteStyle, "overwrite question");
  ExpectTitle(progress, "Tobrino (2/3)", "at the question");
  PressButton(box, IDCANCEL);
  ExpectEnd(program, progress, "after Cancel");
  ExpectFileBytes(scratch.Path("b c.au"), old, "the user's b c.au");
  ExpectReference(scratch.Path("a.au"), "voice16s", 1, "a.au");
  ExpectReference(scratch.Path("d.au"), "voice16s", 1, "d.au");
  scratch.ExpectFiles({"a.au", "a.wav", "b c.au", "b c.wav", "d.au", "d.wav"}, "the batch");
}

// Yes to the abort question in the second file: the first stays, the second
// writes nothing, and nothing of the third is left, though it may have been
// converted meanwhile.
SCENARIO(batch_abort_second_file) {
  const Scratch scratch(ScratchFolder("run"), Flags{1, 1, 1});
  scratch.PutInput("voice16s", "a.wav");
  scratch.PutInput(kSlowInput, "slow.wav");
  scratch.PutInput("tone8m", "d.wav");
  // On one processor the slow file takes long enough to be asked in.
  Program program(
      scratch.exe(),
      scratch.Path("a.wav") + " " + scratch.Path("slow.wav") + " " + scratch.Path("d.wav"),
      Program::OneProcessor{});
  const HWND progress = program.WaitProgressWindow(false);
  // The title moves on once the first file is done: from then on a request
  // is asked in the second.
  WaitUntil([&] { return TitleOf(progress) == "Tobrino (2/3)"; }, "the second file to start");
  ExpectReference(scratch.Path("a.au"), "voice16s", 1, "the first file, written");
  ExpectEmptiedFrame(progress);
  const HWND box = WaitFor<HWND>(
      [&]() -> std::optional<HWND> {
        for (const HWND w : program.TopWindows()) {
          if (IsMessageBox(w)) return w;
        }
        if (program.Exited()) throw Fatal{"the program exited without asking"};
        DWORD_PTR result = 0;
        SendMessageTimeoutA(GetDlgItem(progress, kAbortButtonId), BM_CLICK, 0, 0, SMTO_NORMAL,
                            10000, &result);
        return std::nullopt;
      },
      "the abort question after the Abort button");
  // Among several files the question names the one it would stop in.
  ExpectMessageBox(ReadMessageBox(box), progress,
                   scratch.Path("slow.wav") + "\n" + expected::kAbortQuestion, kQuestionStyle,
                   "abort question");
  ExpectTitle(progress, "Tobrino (2/3)", "at the abort question");
  PressButton(box, IDYES);
  ExpectQuietExit(program, progress, true, "after Yes", 1);
  ExpectReference(scratch.Path("a.au"), "voice16s", 1, "the first file, kept");
  scratch.ExpectFiles({"a.au", "a.wav", "d.wav", "slow.wav"}, "nothing more written");
}

// Questions and messages of a batch, answered one at a time, each in its
// file's turn with the title at that file, while the files after it are
// converted meanwhile; the same whether the program has one processor or
// all of them. Each file before a question is written when it comes, no file
// after it has its name yet.
SCENARIO(batch_questions_in_order) {
  struct File {
    const char* input;  // nullptr: missing
    const char* name;
    const char* au;
    const char* old;  // the AU file's bytes where it is there already, or nullptr
  };
  const File files[] = {
      {"voice16s", "a.wav", "a.au", nullptr}, {"voice16s", "b.wav", "b.au", "old b"},
      {nullptr, "missing.wav", "", nullptr},  {"tone8m", "d.wav", "d.au", "old d"},
      {"voice16s", "e.wav", "e.au", "old e"}, {"voice16s", "f.wav", "f.au", nullptr},
      {"tone8m", "g.wav", "g.au", nullptr},
  };
  for (const bool oneProcessor : {false, true}) {
    const std::string what = oneProcessor ? "on one processor" : "on every processor";
    std::printf("-- %s\n", what.c_str());
    const Scratch scratch(ScratchFolder(oneProcessor ? "one" : "all"), Flags{1, 1, 1});
    std::string command;
    for (const File& f : files) {
      if (f.input != nullptr) scratch.PutInput(f.input, f.name);
      if (f.old != nullptr) scratch.Put(f.au, f.old);
      if (!command.empty()) command += ' ';
      command += Quoted(scratch.Path(f.name));
    }
    std::unique_ptr<Program> program =
        oneProcessor ? std::make_unique<Program>(scratch.exe(), command, Program::OneProcessor{})
                     : std::make_unique<Program>(scratch.exe(), command);
    const HWND progress = program->WaitProgressWindow(false);
    // At file `at` (from 1): its title; the files before it written as
    // `written` says, none after it under its name.
    auto expectAt = [&](int at, const std::vector<std::pair<std::string, const char*>>& written,
                        const std::string& when) {
      ExpectTitle(progress, "Tobrino (" + std::to_string(at) + "/7)", what + ", " + when);
      for (const auto& [au, input] : written) {
        ExpectReference(scratch.Path(au), input, 1, what + ", " + when + ": " + au);
      }
      for (const char* au : {"f.au", "g.au"}) {
        Expect(!FileExists(scratch.Path(au)), what + ", " + when + ": no " + au + " yet");
      }
      ExpectFileBytes(scratch.Path("e.au"), "old e", what + ", " + when + ": e.au as it was");
    };
    HWND box = ExpectBox(*program, progress, scratch.Path("b.au") + expected::kExistsSuffix,
                         kOverwriteStyle, what + ": b.au's question");
    expectAt(2, {{"a.au", "voice16s"}}, "at b.au's question");
    ExpectFileBytes(scratch.Path("d.au"), "old d", what + ": d.au as it was");
    PressButton(box, IDYES);
    box = ExpectBox(*program, progress, scratch.Path("missing.wav") + expected::kNotFoundSuffix,
                    kFailureStyle, what + ": the missing file");
    expectAt(3, {{"a.au", "voice16s"}, {"b.au", "voice16s"}}, "at the missing file");
    PressButton(box, IDOK);
    box = ExpectBox(*program, progress, scratch.Path("d.au") + expected::kExistsSuffix,
                    kOverwriteStyle, what + ": d.au's question");
    expectAt(4, {{"b.au", "voice16s"}}, "at d.au's question");
    PressButton(box, IDNO);
    SaveAs(program->WaitSaveAsDialog(), "d2");
    box = ExpectBox(*program, progress, scratch.Path("e.au") + expected::kExistsSuffix,
                    kOverwriteStyle, what + ": e.au's question");
    expectAt(5, {{"d2.au", "tone8m"}}, "at e.au's question");
    PressButton(box, IDCANCEL);
    // missing.wav alone was not written: a file kept at the user's request is done.
    box = ExpectBox(*program, progress,
                    std::string(expected::kFinished) + expected::kOneOfSevenNotWritten,
                    kFinishStyle, what + ": finish message");
    ExpectTitle(progress, "Tobrino (7/7)", what + ", at the end");
    PressButton(box, IDOK);
    ExpectQuietExit(*program, progress, false, what, 1);  // the missing file
    ExpectFileBytes(scratch.Path("d.au"), "old d", what + ": d.au kept");
    ExpectFileBytes(scratch.Path("e.au"), "old e", what + ": e.au kept");
    ExpectReference(scratch.Path("f.au"), "voice16s", 1, what + ": f.au");
    ExpectReference(scratch.Path("g.au"), "tone8m", 1, what + ": g.au");
    scratch.ExpectFiles({"a.au", "a.wav", "b.au", "b.wav", "d.au", "d.wav", "d2.au", "e.au",
                         "e.wav", "f.au", "f.wav", "g.au", "g.wav"},
                        what);
  }
}

}  // namespace
}  // namespace wine_e2e
