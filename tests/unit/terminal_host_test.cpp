/*
 * Checks how a terminal host turns the events of a conversion into prefixed messages, prompts and
 * a progress bar, and typed answers back into decisions. Most tests queue answers on a fake
 * terminal, call the host and compare the text written, so prompts, line breaks and the order of
 * messages all count. Answers are taken in the order they were queued, and an empty queue acts as
 * the end of input. The batch tests drive the same host through whole runs over files held in
 * memory, where it also puts the input's name before messages and counts the files left without an
 * answer.
 */
#include "frontend/terminal_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "conversion/run.h"
#include "platform/threads.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

using ::testing::ElementsAre;

// A host wired to a fake terminal and a set of names that count as existing files. The lookup
// reads the set at the time of the question, so a test may fill it after construction.
struct Host {
  explicit Host(bool announceEnd = false)
      : host(
            terminal, [this](const char* p) { return existing.count(p) > 0; },
            TerminalHostOptions{.announceEnd = announceEnd}) {}
  FakeTerminal terminal;
  std::set<std::string> existing;
  // Declared last because its constructor takes a reference to the terminal and a lambda over this
  // object: members are built in order of declaration and destroyed in reverse, so both outlive
  // the host. The lambda holds the address of this object, so a copy would still look into the
  // first one's set.
  TerminalHost host;
};

// No run has been started here: the host must be able to report before it knows of any file. The
// path stands on the prefixed line and the text on the next, and an empty reason adds no
// parentheses.
TEST(TerminalHost, MessagesGoOutPrefixed) {
  Host h;
  h.host.FileRefused("a.wav", Refusal::kNotFound, "");
  h.host.SaveFailed("b.au", SaveFailure{});
  EXPECT_EQ(h.terminal.written,
            "Tobrino: a.wav\nこのファイルが見つかりません\n"
            "Tobrino: b.au\nこのファイルにアクセスできません。\n");
}

TEST(TerminalHost, QuestionsMapTheirAnswers) {
  const struct {
    // The lines typed, one for each time the question is put. In the last case "x" and the empty
    // line are no choice, so two of the three lines go into asking again. The upper-case "N" shows
    // that case does not matter there.
    std::vector<std::string> typed;
    ExistingFile answer;
  } existing[] = {
      {{"y"}, ExistingFile::kReplace},
      {{"N"}, ExistingFile::kChooseOther},
      {{"c"}, ExistingFile::kKeep},
      {{"x", "", "n"}, ExistingFile::kChooseOther},  // asked again until one of the choices
  };
  for (const auto& c : existing) {
    Host h;
    for (const auto& t : c.typed) h.terminal.Type(t);
    EXPECT_EQ(h.host.AskAboutExisting("x.au"), c.answer);
  }
  const struct {
    const char* typed;
    bool stop;
  } stop[] = {{"y", true}, {"n", false}};
  for (const auto& c : stop) {
    Host h;
    h.terminal.Type(c.typed);
    h.host.RunStarting(1);
    h.host.stopRequested.store(true);
    // Asking and clearing belong together: if "n" left the request set, the next look at it would
    // put the question again although the user chose to go on.
    EXPECT_EQ(h.host.ConfirmStop(), c.stop);
    // An answer to go on clears the request; a stop leaves it.
    EXPECT_EQ(h.host.StopRequested(), c.stop);
  }
  Host asked;
  asked.terminal.Type("c");
  asked.host.AskAboutExisting("x.au");
  // Kept: said so, after the question.
  EXPECT_EQ(asked.terminal.written,
            "Tobrino: x.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] "
            "Tobrino: x.au\nこのファイルはそのままです。AUファイルは書きませんでした\n");
}

TEST(TerminalHost, WithoutAnAnswerTheQuestionChangesNothing) {
  // No terminal, end of input, Ctrl-C: the file is kept and the abort
  // question stops the conversion (then nothing is written).
  for (const int way : {0, 1, 2}) {
    // The three ways differ only in the terminal's state: way 0 cannot ask, way 1 has no answer
    // queued and so meets the end of input, way 2 is interrupted at the question.
    Host h;
    if (way == 0) h.terminal.canAsk = false;
    if (way == 2) h.terminal.answers.emplace_back(Terminal::Answer::kInterrupted, "");
    EXPECT_EQ(h.host.AskAboutExisting("x.au"), ExistingFile::kNoAnswer) << way;
    // The first question used up the interruption queued above. Without a second one the abort
    // question would meet the end of input and repeat way 1.
    if (way == 2) h.terminal.answers.emplace_back(Terminal::Answer::kInterrupted, "");
    EXPECT_TRUE(h.host.ConfirmStop()) << way;
  }
}

TEST(TerminalHost, SaveAsPromptKeepsOrTakesAName) {
  const struct {
    std::vector<std::string> typed;
    const char* chosen;  // nullptr: cancelled
  } cases[] = {
      {{""}, "/rec/voice.au"},                           // Enter keeps the current name
      {{"other"}, "other.au"},                           // no extension: ".au" added
      {{"/a.b/other"}, "/a.b/other.au"},                 // a dot in a folder is no extension
      {{"take.snd"}, "take.snd"},        {{}, nullptr},  // end of input
  };
  for (const auto& c : cases) {
    Host h;
    for (const auto& t : c.typed) h.terminal.Type(t);
    const std::optional<std::string> chosen = h.host.ChooseOtherName("/rec/voice.au");
    EXPECT_EQ(chosen.has_value(), c.chosen != nullptr);
    // The pointer is null in the cancelled case, and comparing a string with a null pointer is
    // undefined, so the value is looked at only where a name is expected.
    if (c.chosen) {
      EXPECT_EQ(*chosen, c.chosen);
    }
    // Searching backwards from position 0 can match at the start alone, so this tests a prefix:
    // the prompt must be the first thing written and must show the current name in brackets.
    EXPECT_EQ(h.terminal.written.rfind("Tobrino: 名前を付けて保存 [/rec/voice.au]: ", 0), 0u);
  }
}

TEST(TerminalHost, SaveAsConfirmsAnExistingFile) {
  Host h;
  h.existing = {"taken.au"};
  // The extension is added before the lookup: "taken" becomes "taken.au", which is in the set, so
  // the host asks. Were the bare name looked up, the existing file would be replaced without a
  // question.
  h.terminal.Type("taken");
  // Refusing the name leads back to the Save As prompt instead of cancelling, so the third line is
  // read as a new name.
  h.terminal.Type("n");  // not that one
  h.terminal.Type("free");
  EXPECT_EQ(h.host.ChooseOtherName("voice.au"), "free.au");
  EXPECT_NE(h.terminal.written.find(
                "Tobrino: taken.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n] "),
            std::string::npos);

  Host yes;
  yes.existing = {"taken.au"};
  yes.terminal.Type("taken.au");
  yes.terminal.Type("y");
  EXPECT_EQ(yes.host.ChooseOtherName("voice.au"), "taken.au");

  // Without a terminal to ask, the prompt gives no name, the same result as a cancelled one. The
  // current name is not taken as the default: that needs an Enter.
  Host none;
  none.terminal.canAsk = false;
  EXPECT_EQ(none.host.ChooseOtherName("voice.au"), std::nullopt);
}

TEST(TerminalHost, ProgressLineOnlyOnATerminalAndOnlyWhenItChanges) {
  // The fake terminal shows no progress until a test turns it on, like output that goes to a file,
  // so the bar leaves no trace there.
  Host quiet;
  quiet.host.Progress(20);
  EXPECT_EQ(quiet.terminal.written, "");

  Host h;
  h.terminal.showsProgress = true;
  h.host.Progress(20);
  // The same percentage again must write nothing; the text expected below has the line for 20
  // once.
  h.host.Progress(20);
  h.host.Progress(100);
  EXPECT_EQ(h.terminal.written, ProgressLine(20) + ProgressLine(100));
  EXPECT_EQ(ProgressLine(20), "\r[########                                ]  20%");
  // The bar has 40 cells and rounds down: 57 % of 40 is 22.8, so 22 cells are filled. The number
  // is padded to three places, which keeps the line the same length from 0 to 100 and lets each
  // line cover the one before.
  EXPECT_EQ(ProgressLine(57), "\r[######################                  ]  57%");
  EXPECT_EQ(ProgressLine(100), "\r[########################################] 100%");
  // A message starts on a line of its own.
  h.host.SaveFailed("x.au", SaveFailure{});
  // A bar line starts with a carriage return and has no line break at its end, so the host has to
  // put one before the message, or the text would run on behind "100%".
  const std::string message = "\nTobrino: x.au\nこのファイルにアクセスできません。\n";
  EXPECT_EQ(h.terminal.written.substr(h.terminal.written.size() - message.size()), message);
}

TEST(TerminalHost, WholeRunOnTheTerminal) {
  // An existing output, the overwrite question answered n, then a new name.
  Host h(/*announceEnd=*/true);
  // Files are held in memory while the threads are real ones, so the host is called by the run as
  // it would be in use, without touching the disk.
  FakeFileSystem files;
  WavFields s;
  s.data = Samples16({0, 100, 200});
  files.files["voice.wav"] = MakeWav(s);
  files.files["voice.au"] = "old";
  // Both answers have to be queued before the run starts, because it asks its questions while it
  // goes. "n" declines to replace the old file and so opens the Save As prompt, which then takes
  // "new".
  h.terminal.Type("n");
  h.terminal.Type("new");
  SystemThreads threads;
  const RunOutcome outcome =
      ConversionRun(RunPlatform{h.host, files, threads}, RunSettings{1, 1, 1}, "voice.wav");
  EXPECT_EQ(outcome.ending, RunEnding::kFinished);
  EXPECT_TRUE(h.host.ended());
  // The old file must keep its content to the byte: the new name moves the output elsewhere, to
  // "new.au", whose first four bytes are the AU signature.
  EXPECT_EQ(files.files.at("voice.au"), "old");
  EXPECT_EQ(files.files.at("new.au").substr(0, 4), ".snd");
  EXPECT_EQ(h.terminal.written,
            "Tobrino: voice.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] "
            "Tobrino: 名前を付けて保存 [voice.au]: "
            "Tobrino: 変換が終了しました。\n");
}

}  // namespace
}  // namespace tobrino::testing

namespace tobrino::testing {
namespace {

TEST(TerminalHost, NoClobberAnswersTheOverwriteQuestionWithAMessage) {
  FakeTerminal terminal;
  // Queued as a trap: if the overwrite question were asked after all, it would take this line and
  // the count of one answer left would fail. The abort question uses it up at the end.
  terminal.Type("y");  // never read
  TerminalHost host(
      terminal, [](const char*) { return true; },
      TerminalHostOptions{.replacing = Replacing::kNever});
  EXPECT_EQ(host.AskAboutExisting("x.au"), ExistingFile::kKeep);
  EXPECT_EQ(terminal.written, "Tobrino: x.au\nこのファイルはすでに存在するため、置き換えません\n");
  EXPECT_EQ(terminal.answers.size(), 1u);
  // A file skipped by choice is not one that lacked an answer, so it must not add to the count
  // reported at the end of a batch.
  EXPECT_EQ(host.unanswered(), 0);
  // The abort question is still asked.
  EXPECT_TRUE(host.ConfirmStop());
  EXPECT_TRUE(terminal.answers.empty());
}

TEST(TerminalHost, SaveAsTakesAnExistingNameAsTheReplacingChoiceSays) {
  const struct {
    Replacing replacing;
    std::vector<std::string> typed;
    const char* chosen;
    const char* shown;  // besides the prompts
  } cases[] = {
      {Replacing::kAsk, {"taken", "y"}, "taken.au", "上書きしますか？ [y/n] "},
      {Replacing::kAlways, {"taken"}, "taken.au", nullptr},
      {Replacing::kNever,
       {"taken", "free"},
       "free.au",
       "Tobrino: taken.au\nこのファイルはすでに存在するため、置き換えません\n"},
  };
  for (const auto& c : cases) {
    FakeTerminal terminal;
    for (const auto& t : c.typed) terminal.Type(t);
    // Just "taken.au" exists, so a typed "taken" meets it once the extension is added. Asking
    // needs a "y", always replacing goes straight on, and never replacing shows its message and
    // prompts again, which takes "free".
    TerminalHost host(
        terminal, [](const char* p) { return std::string(p) == "taken.au"; },
        TerminalHostOptions{.replacing = c.replacing});
    EXPECT_EQ(host.ChooseOtherName("voice.au"), c.chosen);
    // Nothing may be left in the queue: a line still there would mean that a prompt the case
    // counts on was not put.
    EXPECT_TRUE(terminal.answers.empty());
    if (c.shown) {
      EXPECT_NE(terminal.written.find(c.shown), std::string::npos) << terminal.written;
    } else {
      EXPECT_EQ(terminal.written, "Tobrino: 名前を付けて保存 [voice.au]: ");
    }
  }
}

// The line stays one column short of the width. For the label "2/5 voice.wav" at 40 columns, 39
// can be used: 14 go to the label and its space, 2 to the brackets and 5 to the space and the
// padded percentage. That leaves 18 cells, of which 50 % fills 9.
TEST(ProgressLine, NamesItsFileAndKeepsWithinTheTerminal) {
  const FileLabel voice{"2/5", "voice.wav"};
  const struct {
    int percent;
    // Position and name are separate because only the name gives way. At 31 columns 30 can be
    // used; the position takes 4, a ten-cell bar with its percentage 17 and a space 1, so 8 are
    // left for three dots and the last five characters, "e.wav". At 26 columns 3 are left, room
    // for the dots alone, and the name is dropped.
    FileLabel label;
    // The width of the terminal in columns; 0 means it is not known, and then the full bar of 40
    // cells is drawn.
    int columns;
    // Width is counted in columns, not bytes or characters. At 33 columns the cut name has 10:
    // three for the dots, four for ".wav" and two for one wide character. A second would need two
    // where one is left, so that column stays unused.
    std::string line;
  } cases[] = {
      // Room enough: the whole bar after the position and the name.
      {45, voice, 80, "\r2/5 voice.wav [##################                      ]  45%"},
      {45, voice, 0, "\r2/5 voice.wav [##################                      ]  45%"},
      {100, {"", "voice.wav"}, 80, "\rvoice.wav [########################################] 100%"},
      {0, {"12/12", "x.wav"}, 80, "\r12/12 x.wav [                                        ]   0%"},
      // Narrower: the bar first, down to ten cells (the line 1 short of the width)...
      {50, voice, 40, "\r2/5 voice.wav [#########         ]  50%"},
      {50, voice, 32, "\r2/5 voice.wav [#####     ]  50%"},
      // ... then the start of the name.
      {50, voice, 31, "\r2/5 ...e.wav [#####     ]  50%"},
      {50, voice, 30, "\r2/5 ....wav [#####     ]  50%"},
      {50, voice, 26, "\r2/5 [#####     ]  50%"},
      {50, {"", "a-long-recording.wav"}, 32, "\r...ording.wav [#####     ]  50%"},
      // Two columns for each wide character, none lost in the middle of one.
      {50,
       {"1/2", "声の録音.wav"},
       80,
       "\r1/2 声の録音.wav [####################                    ]  50%"},
      {50, {"1/2", "声の録音.wav"}, 34, "\r1/2 ...録音.wav [#####     ]  50%"},
      {50, {"1/2", "声の録音.wav"}, 33, "\r1/2 ...音.wav [#####     ]  50%"},
      // A byte that would move the cursor shows as "?".
      {50,
       {"", "a\rb\x1b[2J\xff.wav"},
       80,
       "\ra?b?[2J?.wav [####################                    ]  50%"},
      // No label: the bar as it has always been, narrowed only where that is known.
      {20, {}, 0, "\r[########                                ]  20%"},
      {20, {}, 30, "\r[####                  ]  20%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressLine(c.percent, c.label, c.columns), c.line)
        << c.label.position << " " << c.label.name << " in " << c.columns;
  }
}

// The position is given only when there is more than one file, so a single file's bar has just its
// name. The name is what follows the last slash, with its spaces kept.
TEST(BarLabel, PositionOfSeveralAndTheNameWithoutItsFolders) {
  EXPECT_EQ(BarLabel(2, 5, "rec/day 1/voice.wav").position, "2/5");
  EXPECT_EQ(BarLabel(2, 5, "rec/day 1/voice.wav").name, "voice.wav");
  EXPECT_EQ(BarLabel(1, 1, "voice.wav").position, "");
  EXPECT_EQ(BarLabel(1, 1, "/voice.wav").name, "voice.wav");
  EXPECT_EQ(BarLabel(1, 1, "-").name, "");  // the standard input has no name
}

TEST(TerminalHost, QuietDrawsNoBar) {
  FakeTerminal terminal;
  terminal.showsProgress = true;
  TerminalHost host(
      terminal, [](const char*) { return false; }, TerminalHostOptions{.quiet = true});
  // Neither the bar nor a plain success writes anything, while the refusal below still does: being
  // quiet does not hide why a file was not converted.
  host.Progress(20);
  host.FileWritten("x.au", false);
  host.FileRefused("x.wav", Refusal::kNotFound, "");
  EXPECT_EQ(terminal.written, "Tobrino: x.wav\nこのファイルが見つかりません\n");
  // The log is to have a single entry for the message, so prefix, path and text go out together
  // and nothing can come between them.
  EXPECT_EQ(terminal.log,
            (std::vector<std::string>{"> Tobrino: x.wav\nこのファイルが見つかりません\n"}));
}

// A batch on the terminal: three files over the memory file system.
struct TerminalBatch {
  FakeTerminal terminal;
  FakeFileSystem files;
  SystemThreads threads;
  // Made in Start, since the options are not known before. It refers to the terminal and the
  // files, and being declared after them it is destroyed first.
  std::unique_ptr<TerminalHost> host;
  RunOutcome outcome;

  TerminalBatch() {
    WavFields s;
    s.data = Samples16({0, 100, 200});
    for (const char* name : {"a.wav", "b c.wav", "d.wav"}) files.files[name] = MakeWav(s);
  }
  // Runs the paths as one batch. The constructor has already put three inputs in place, so a test
  // adds its own files and sets up the terminal between the two calls; the outcome has one entry
  // for each path, in the same order.
  void Start(const std::vector<std::string>& paths, RunSettings settings,
             TerminalHostOptions options = {}) {
    // Set from the run's own settings, so a value the caller gave for this option is overwritten
    // and host and run cannot disagree on the finish message.
    options.announceEnd = settings.Message;
    host = std::make_unique<TerminalHost>(
        terminal, [this](const char* p) { return files.files.count(p) > 0; }, options);
    std::vector<ConversionJob> jobs;
    for (const std::string& path : paths) jobs.push_back(ConversionJob{path, {}});
    outcome = ConvertFiles(RunPlatform{*host, files, threads}, settings, jobs);
  }
};

TEST(TerminalHost, TheBarOfABatchNamesItsFileAndPosition) {
  TerminalBatch b;
  b.terminal.showsProgress = true;
  // Just wide enough for the full bar: "2/2 b c.wav" and its space take 12 columns, the bar with
  // its percentage 47, together 59 of 60.
  b.terminal.columns = 60;
  b.files.files["rec/b c.wav"] = b.files.files.at("b c.wav");
  b.Start({"a.wav", "rec/b c.wav"}, RunSettings{0, 0, 1});
  std::vector<std::string> bars;
  for (const std::string& entry : b.terminal.log) {
    // Log entries of written text start with "> ", and a carriage return after it marks a bar.
    // Cutting the first two characters leaves the line as ProgressLine builds it.
    if (entry.rfind("> \r", 0) == 0) bars.push_back(entry.substr(2));
  }
  EXPECT_THAT(
      bars,
      ElementsAre(ProgressLine(20, {"1/2", "a.wav"}, 60), ProgressLine(80, {"1/2", "a.wav"}, 60),
                  ProgressLine(100, {"1/2", "a.wav"}, 60), ProgressLine(20, {"2/2", "b c.wav"}, 60),
                  ProgressLine(80, {"2/2", "b c.wav"}, 60),
                  ProgressLine(100, {"2/2", "b c.wav"}, 60)));
  // Each file's bar on a line of its own.
  EXPECT_NE(b.terminal.written.find("100%\n\r2/2 b c.wav ["), std::string::npos)
      << b.terminal.written;
}

TEST(TerminalHost, MessagesOfABatchNameTheirFile) {
  TerminalBatch b;
  b.files.files["b c.au"] = "old";
  b.terminal.canAsk = false;
  b.Start({"a.wav", "missing.wav", "b c.wav", "d.wav"}, RunSettings{1, 1, 1});
  EXPECT_EQ(b.files.files.at("b c.au"), "old");
  // Files on both sides of the missing and the unanswered one are written: one file's failure does
  // not end the batch.
  EXPECT_EQ(b.files.files.count("a.au") + b.files.files.count("d.au"), 2u);
  // The not-found text begins with its path: no second one before it. The
  // finish message concerns them all; the count of files left unanswered
  // comes last.
  EXPECT_EQ(b.terminal.written,
            "Tobrino: missing.wav\nこのファイルが見つかりません\n"
            "Tobrino: b c.wav: b c.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] \n"
            "Tobrino: 変換が終了しました。\n"
            "Tobrino: 1 個のファイルは、質問に答える端末がないため書きませんでした "
            "(-y で置き換え、-n で置き換えない)\n");
  // One, not two: the missing input was refused without a question, so it does not belong to the
  // files that lacked an answer.
  EXPECT_EQ(b.host->unanswered(), 1);
}

TEST(TerminalHost, UnansweredFilesAreCountedOnceEach) {
  // Two overwrite questions and the Save As after a failed write, each of
  // its own file, went unanswered.
  TerminalBatch b;
  b.files.files["a.au"] = "old";
  b.files.files["b c.au"] = "old";
  // The write to this name fails, which is what leads the third file to the Save As prompt; the
  // other two stop at the overwrite question.
  b.files.writeLocked.insert("d.au");
  b.terminal.canAsk = false;
  b.Start({"a.wav", "b c.wav", "d.wav"}, RunSettings{1, 0, 1});
  EXPECT_EQ(b.host->unanswered(), 3);
  // The last prefix marks the start of the last message, so this compares the closing count alone,
  // whatever came before it.
  EXPECT_EQ(b.terminal.written.substr(b.terminal.written.rfind("Tobrino: ")),
            "Tobrino: 3 個のファイルは、質問に答える端末がないため書きませんでした "
            "(-y で置き換え、-n で置き換えない)\n");

  // The same question for one file: its own line says it, as it always has.
  TerminalBatch one;
  one.files.files["a.au"] = "old";
  one.terminal.canAsk = false;
  one.Start({"a.wav"}, RunSettings{1, 1, 1});
  EXPECT_EQ(one.terminal.written,
            "Tobrino: a.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] \n");
}

TEST(TerminalHost, NoClobberSkipsExistingFilesOfABatch) {
  TerminalBatch b;
  b.files.files["b c.au"] = "old";
  b.Start({"a.wav", "b c.wav", "d.wav"}, RunSettings{1, 1, 1},
          TerminalHostOptions{.replacing = Replacing::kNever});
  EXPECT_EQ(b.files.files.at("b c.au"), "old");
  // Outcomes are found by the job's place in the batch; index 1 is "b c.wav". A kept file has an
  // ending of its own, apart from finished and aborted.
  EXPECT_EQ(b.outcome.files[1].ending, RunEnding::kKept);
  EXPECT_EQ(b.terminal.written,
            "Tobrino: b c.wav: b c.au\nこのファイルはすでに存在するため、置き換えません\n"
            "Tobrino: 変換が終了しました。\n");
}

namespace english = expected::english;

TEST(TerminalHost, SpeaksEnglishInEveryMessageOfABatch) {
  const TerminalHostOptions inEnglish{.language = Language::kEnglish};
  TerminalBatch b;
  b.files.files["b c.au"] = "old";
  // Four bytes, not even a whole header: this is told as a file that cannot be read, not as one
  // that is no wave file.
  b.files.files["bad.wav"] = "RIFF";
  b.terminal.canAsk = false;
  b.Start({"a.wav", "missing.wav", "bad.wav", "b c.wav", "d.wav"}, RunSettings{1, 1, 1}, inEnglish);
  EXPECT_EQ(b.terminal.written, std::string("Tobrino: missing.wav") + english::kNotFoundSuffix +
                                    "\nTobrino: bad.wav: " + english::kCannotRead +
                                    "\nTobrino: b c.wav: b c.au" + english::kExistsSuffix +
                                    " [y/n/c] \nTobrino: " + english::kFinished +
                                    "\nTobrino: 1 file was not written: there was no terminal to "
                                    "answer the question (-y replaces, -n keeps)\n");

  // Of several files left unanswered, the count takes the plural.
  TerminalBatch two;
  two.files.files["a.au"] = "old";
  two.files.files["d.au"] = "old";
  two.terminal.canAsk = false;
  two.Start({"a.wav", "d.wav"}, RunSettings{1, 0, 1}, inEnglish);
  EXPECT_EQ(two.terminal.written.substr(two.terminal.written.rfind("Tobrino: ")),
            "Tobrino: 2 files were not written: there was no terminal to answer the questions "
            "(-y replaces, -n keeps)\n");

  TerminalBatch kept;
  kept.files.files["b c.au"] = "old";
  kept.Start({"b c.wav"}, RunSettings{1, 0, 1},
             TerminalHostOptions{.replacing = Replacing::kNever, .language = Language::kEnglish});
  EXPECT_EQ(kept.terminal.written,
            std::string("Tobrino: b c.au") + english::kNotReplacedSuffix + "\n");
}

TEST(TerminalHost, AsksInEnglish) {
  FakeTerminal terminal;
  std::set<std::string> existing = {"taken.au"};
  TerminalHost host(
      terminal, [&existing](const char* p) { return existing.count(p) > 0; },
      TerminalHostOptions{.language = Language::kEnglish});
  host.RunStarting(1);
  host.stopRequested.store(true);
  terminal.Type("n");
  EXPECT_FALSE(host.ConfirmStop());
  host.SaveFailed("out.au", SaveFailure{});
  // Three lines for one call: a name that is taken, the refusal to replace it, and a free name.
  // The prompt therefore appears twice in the text expected below.
  terminal.Type("taken");
  terminal.Type("n");
  terminal.Type("free");
  EXPECT_EQ(host.ChooseOtherName("out.au"), "free.au");
  EXPECT_EQ(terminal.written, std::string("Tobrino: ") + english::kAbortQuestion +
                                  " [y/n] Tobrino: out.au" + english::kAccessSuffix +
                                  "\nTobrino: " + english::kSaveAsTitle +
                                  " [out.au]: Tobrino: taken.au" + english::kExistsSuffix +
                                  " [y/n] Tobrino: " + english::kSaveAsTitle + " [out.au]: ");
}

TEST(TerminalHost, TheSafeWritingsMessagesInEnglish) {
  FakeTerminal terminal;
  TerminalHost host(
      terminal, [](const char*) { return false; },
      TerminalHostOptions{.language = Language::kEnglish});
  host.FileRefused("a.wav", Refusal::kOutputIsInput, "");
  host.SaveFailed("b.wav", SaveFailure{SaveFailure::Kind::kIsInput, ""});
  // The reason follows the general text in parentheses. The failure above it has an empty reason
  // and shows no parentheses.
  host.SaveFailed("c.au", SaveFailure{SaveFailure::Kind::kCannotWrite, "Disk full"});
  host.FileWritten("d.au", true);
  EXPECT_EQ(terminal.written,
            std::string("Tobrino: a.wav") + english::kOutputIsInputSuffix + "\nTobrino: b.wav" +
                english::kNameIsInputSuffix + "\nTobrino: c.au" + english::kAccessSuffix +
                " (Disk full)\nTobrino: d.au" + english::kOtherLinksKeptSuffix + "\n");
}

}  // namespace
}  // namespace tobrino::testing

namespace tobrino::testing {
namespace {

namespace english = expected::english;

TEST(TerminalHost, ASingleRefusedFileIsNamedAsInABatch) {
  // The standard input has no name; a text that begins with its path names
  // it already.
  const struct {
    const char* path;
    Refusal why;
    const char* reason;
    const char* shown;
  } cases[] = {
      {"a.wav", Refusal::kCannotRead, "Input/output error",
       "Tobrino: a.wav: ファイルを読み込めません。 (Input/output error)\n"},
      {"a.wav", Refusal::kNotWave, "",
       "Tobrino: a.wav: ファイルがウェーブファイルでないか、壊れています。\n"},
      {"-", Refusal::kNotWave, "", "Tobrino: ファイルがウェーブファイルでないか、壊れています。\n"},
      {"a.wav", Refusal::kNotFound, "", "Tobrino: a.wav\nこのファイルが見つかりません\n"},
      {"a.wav", Refusal::kOutOfMemory, "", "Tobrino: a.wav: メモリが不足しています。\n"},
  };
  for (const auto& c : cases) {
    Host h;
    h.host.RunStarting(1);
    // This call gives the host the file's place in the run and its path, so it has to come before
    // the refusal that is to be named, as in a real run.
    h.host.FileStarting(1, 1, c.path);
    h.host.FileRefused(c.path, c.why, c.reason);
    EXPECT_EQ(h.terminal.written, c.shown) << c.path;
  }
}

TEST(TerminalHost, AFormatThatIsNotReadIsToldWithTheFieldInTheWay) {
  using Kind = FormatField::Kind;
  const struct {
    // The kind, the value found and, for the bits per sample, the format tag they belong to: 1 is
    // PCM, 3 float and 7 mu-law. Tags are shown as four hex digits, with a name only where the
    // host knows one, so 0x55 becomes "0x0055 (MP3)" and 0x1234 stands alone. A sub-format of -1
    // means that none was recognised.
    FormatField field;
    const char* japanese;
    const char* english;
  } cases[] = {
      {{Kind::kFormatTag, 2, 0}, "形式タグ 0x0002 (ADPCM)", "format tag 0x0002 (ADPCM)"},
      {{Kind::kFormatTag, 0x55, 0}, "形式タグ 0x0055 (MP3)", "format tag 0x0055 (MP3)"},
      {{Kind::kFormatTag, 0x1234, 0}, "形式タグ 0x1234", "format tag 0x1234"},
      {{Kind::kSubFormat, 0x11, 0},
       "拡張形式のサブフォーマット 0x0011 (IMA ADPCM)",
       "extensible format of sub-format 0x0011 (IMA ADPCM)"},
      {{Kind::kSubFormat, -1, 0},
       "サブフォーマットの分からない拡張形式",
       "extensible format without a known sub-format"},
      {{Kind::kBitsPerSample, 12, 1}, "PCM 12 ビット", "PCM with 12 bits per sample"},
      {{Kind::kBitsPerSample, 16, 7}, "μ-law 16 ビット", "mu-law with 16 bits per sample"},
      {{Kind::kBitsPerSample, 16, 3}, "float 16 ビット", "float with 16 bits per sample"},
      {{Kind::kChannels, 0, 0}, "チャンネル数 0", "channel count 0"},
      {{Kind::kChannels, -32768, 0}, "チャンネル数 -32768", "channel count -32768"},
      {{Kind::kSampleRate, 0, 0}, "サンプリング周波数 0 Hz", "sample rate 0 Hz"},
      {{Kind::kStandardRate, 300000000, 0},
       "サンプリング周波数 300000000 Hz (標準の μ-law は 200000000 Hz まで)",
       "sample rate 300000000 Hz (standard mu-law takes up to 200000000 Hz)"},
  };
  for (const auto& c : cases) {
    for (const Language language : {Language::kJapanese, Language::kEnglish}) {
      FakeTerminal terminal;
      TerminalHost host(
          terminal, [](const char*) { return false; }, TerminalHostOptions{.language = language});
      host.FormatRefused("adpcm.wav", c.field);
      // The standard input has no name to show, so the same text must come without a path, which
      // is why each case reports twice.
      host.FormatRefused("-", c.field);
      const std::string text =
          language == Language::kJapanese
              ? std::string(expected::kUnsupported) + ": " + c.japanese
              : std::string("The file's format is not supported: ") + c.english;
      EXPECT_EQ(terminal.written, "Tobrino: adpcm.wav: " + text + "\nTobrino: " + text + "\n")
          << c.english;
    }
  }
}

TEST(TerminalHost, AFileCutShortIsConvertedAndToldAfterItIsWritten) {
  // 100 frames claimed 12345 bytes beyond the file's end: the bar, then the
  // line naming the file, exit 0.
  WavFields s;
  s.data = std::string(200, '\x10');
  // The header claims 12545 bytes while 200 are there. The run converts those 200 and reports the
  // difference, 12345, as missing; the ending is still a finished one.
  s.dataSize = 200 + 12345;
  for (const Language language : {Language::kJapanese, Language::kEnglish}) {
    TerminalBatch b;
    b.files.files["cut.wav"] = MakeWav(s);
    b.Start({"cut.wav"}, RunSettings{0, 0, 1}, TerminalHostOptions{.language = language});
    EXPECT_EQ(b.outcome.ending, RunEnding::kFinished);
    EXPECT_EQ(b.outcome.files.at(0).missingBytes, 12345u);
    EXPECT_EQ(b.terminal.written,
              language == Language::kJapanese
                  ? "Tobrino: cut.wav: ファイルがデータの終わりより 12345 "
                    "バイト手前で切れています。あるところまでを変換しました\n"
                  : "Tobrino: cut.wav: the file ends 12345 bytes before its data does: converted "
                    "what is there\n");
  }
}

TEST(TerminalHost, AMissingFolderIsNamedAsTheFolder) {
  const SaveFailure missing{SaveFailure::Kind::kCannotWrite, "No such file or directory"};
  const struct {
    const char* auPath;
    SaveFailure why;
    // The answer the lookup gives for whatever path it is asked about. The folder is the path up
    // to its last slash, "sub/deeper" for "sub/deeper/x.au", and takes the file's place in the
    // message only if it is not there. For "/x.au" nothing is left before the slash, so the file
    // is named even though the lookup says no.
    bool folderThere;
    const char* shown;
  } cases[] = {
      {"sub/deeper/x.au", missing, false, "Tobrino: sub/deeper: No such file or directory\n"},
      {"/no/x.au", missing, false, "Tobrino: /no: No such file or directory\n"},
      // A folder that is there, or no folder named: the file, as ever.
      {"sub/x.au", SaveFailure{SaveFailure::Kind::kCannotWrite, "Permission denied"}, true,
       "Tobrino: sub/x.au\nこのファイルにアクセスできません。 (Permission denied)\n"},
      {"x.au", missing, false,
       "Tobrino: x.au\nこのファイルにアクセスできません。 (No such file or directory)\n"},
      {"/x.au", missing, false,
       "Tobrino: /x.au\nこのファイルにアクセスできません。 (No such file or directory)\n"},
  };
  for (const auto& c : cases) {
    FakeTerminal terminal;
    std::set<std::string> asked;
    TerminalHost host(terminal, [&](const char* p) {
      asked.insert(p);
      return c.folderThere;
    });
    host.SaveFailed(c.auPath, c.why);
    EXPECT_EQ(terminal.written, c.shown) << c.auPath;
  }
}

TEST(TerminalHost, AQuestionEndedWithoutWritingSaysSo) {
  const std::string kept =
      "Tobrino: x.au\nこのファイルはそのままです。AUファイルは書きませんでした\n";
  const std::string notWritten = "Tobrino: x.au\nAUファイルは書きませんでした\n";
  const std::string question =
      "Tobrino: x.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] ";
  const struct {
    const char* what;
    // Whole answers instead of typed lines, so that an interruption can be queued too. An empty
    // list is the end of input if the terminal can ask.
    std::vector<std::pair<Terminal::Answer, std::string>> answers;
    bool canAsk;
    ExistingFile answer;
    std::string shown;
  } cases[] = {
      {"c", {{Terminal::Answer::kLine, "c"}}, true, ExistingFile::kKeep, question + kept},
      {"Ctrl-D", {}, true, ExistingFile::kNoAnswer, question + "\n" + notWritten},
      {"Ctrl-C",
       {{Terminal::Answer::kInterrupted, ""}},
       true,
       ExistingFile::kNoAnswer,
       question + "\n" + notWritten},
      // Without a terminal the question alone, counted as before.
      {"no terminal", {}, false, ExistingFile::kNoAnswer, question + "\n"},
  };
  for (const auto& c : cases) {
    Host h;
    h.terminal.canAsk = c.canAsk;
    for (const auto& a : c.answers) h.terminal.answers.push_back(a);
    EXPECT_EQ(h.host.AskAboutExisting("x.au"), c.answer) << c.what;
    // After the end of input or Ctrl-C no Enter has moved the cursor, so the host ends the
    // prompt's line itself before it says that nothing was written. An answered "c" needs no such
    // line break.
    EXPECT_EQ(h.terminal.written, c.shown) << c.what;
  }

  // The Save As prompt, and its own question about a name that is taken.
  Host saveAs;
  EXPECT_EQ(saveAs.host.ChooseOtherName("x.au"), std::nullopt);
  EXPECT_EQ(saveAs.terminal.written, "Tobrino: 名前を付けて保存 [x.au]: \n" + notWritten);
  Host taken;
  taken.existing = {"taken.au"};
  // Only the name is queued, so the question whether to replace "taken.au" meets the end of input.
  // That cancels the whole prompt, unlike "n", which would ask for another name.
  taken.terminal.Type("taken");
  EXPECT_EQ(taken.host.ChooseOtherName("x.au"), std::nullopt);
  EXPECT_EQ(taken.terminal.written.substr(taken.terminal.written.size() - notWritten.size()),
            notWritten);

  // The abort question: stopped, and said so; without a terminal as before.
  Host stop;
  EXPECT_TRUE(stop.host.ConfirmStop());
  EXPECT_EQ(stop.terminal.written,
            "Tobrino: 変換を中断しますか？ [y/n] \n"
            "Tobrino: 答えがないため変換を中断しました。AUファイルは書きませんでした\n");
  Host alone;
  // With no terminal the prompt and its line break are all that is written; the line saying that
  // no answer came is kept for a terminal that could have given one.
  alone.terminal.canAsk = false;
  EXPECT_TRUE(alone.host.ConfirmStop());
  EXPECT_EQ(alone.terminal.written, "Tobrino: 変換を中断しますか？ [y/n] \n");

  // In English.
  FakeTerminal terminal;
  TerminalHost host(
      terminal, [](const char*) { return false; },
      TerminalHostOptions{.language = Language::kEnglish});
  // The one answer queued goes to the overwrite question. The Save As prompt and the abort
  // question after it meet the end of input, so a single text covers both the kept file and the
  // two unanswered endings.
  terminal.Type("c");
  host.AskAboutExisting("x.au");
  host.ChooseOtherName("x.au");
  host.ConfirmStop();
  EXPECT_EQ(terminal.written,
            std::string("Tobrino: x.au") + english::kExistsSuffix +
                " [y/n/c] Tobrino: x.au\nThis file is kept as it is: the AU file was not "
                "written.\nTobrino: " +
                english::kSaveAsTitle +
                " [x.au]: \nTobrino: x.au\nThe AU file was not written.\nTobrino: " +
                english::kAbortQuestion +
                " [y/n] \nTobrino: No answer: the conversion is stopped and the AU file is not "
                "written.\n");
}

}  // namespace
}  // namespace tobrino::testing
