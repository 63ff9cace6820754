#include "shell/terminal_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <set>

#include "conversion/run.h"
#include "shell/posix/std_threads.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/wav_builder.h"

namespace tobrino::testing {
namespace {

using ::testing::ElementsAre;

struct Host {
  FakeTerminal terminal;
  std::set<std::string> existing;
  TerminalHost host{terminal, [this](const char* p) { return existing.count(p) > 0; }};
};

TEST(TerminalHost, MessagesGoOutPrefixed) {
  Host h;
  EXPECT_EQ(h.host.ShowMessage(1, "a.wav\nこのファイルが見つかりません", "Tobrino", 0x30),
            box::kIdOk);
  EXPECT_EQ(h.terminal.written, "Tobrino: a.wav\nこのファイルが見つかりません\n");
}

TEST(TerminalHost, QuestionsMapTheirAnswers) {
  const struct {
    std::uint32_t style;
    std::vector<std::string> typed;
    int answer;
  } cases[] = {
      {0x33, {"y"}, box::kIdYes},         {0x33, {"N"}, box::kIdNo}, {0x33, {"c"}, box::kIdCancel},
      {0x33, {"x", "", "n"}, box::kIdNo},  // asked again until the answer is one of the choices
      {0x04, {"y"}, box::kIdYes},         {0x04, {"n"}, box::kIdNo},
  };
  for (const auto& c : cases) {
    Host h;
    for (const auto& t : c.typed) h.terminal.Type(t);
    EXPECT_EQ(h.host.ShowMessage(1, "Q", "Tobrino", c.style), c.answer);
  }
  Host asked;
  asked.terminal.Type("c");
  asked.host.ShowMessage(1, "x.au\nこのファイルはすでに存在します\n上書きしますか？", "Tobrino",
                         0x33);
  EXPECT_EQ(asked.terminal.written,
            "Tobrino: x.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n/c] ");
}

TEST(TerminalHost, WithoutAnAnswerTheQuestionChangesNothing) {
  // No terminal, end of input, Ctrl-C: the overwrite question is cancelled and
  // the abort question stops the conversion (then nothing is written).
  for (const int way : {0, 1, 2}) {
    Host h;
    if (way == 0) h.terminal.canAsk = false;
    if (way == 2) h.terminal.answers.emplace_back(Terminal::Answer::kInterrupted, "");
    EXPECT_EQ(h.host.ShowMessage(1, "Q", "Tobrino", 0x33), box::kIdCancel) << way;
    if (way == 2) h.terminal.answers.emplace_back(Terminal::Answer::kInterrupted, "");
    EXPECT_EQ(h.host.ShowMessage(1, "Q", "Tobrino", 0x04), box::kIdYes) << way;
  }
}

SaveAsRequest Request(char (&name)[1024], const char* current) {
  std::snprintf(name, sizeof name, "%s", current);
  SaveAsRequest r;
  r.file = name;
  r.fileCapacity = sizeof name;
  r.title = "名前を付けて保存";
  r.flags = kSaveAsOverwritePrompt | kSaveAsHideReadOnly;
  r.defaultExtension = "au";
  return r;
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
    char name[1024];
    const bool chosen = h.host.ChooseSaveName(Request(name, "/rec/voice.au"));
    EXPECT_EQ(chosen, c.chosen != nullptr);
    if (c.chosen) {
      EXPECT_STREQ(name, c.chosen);
    }
    EXPECT_EQ(h.terminal.written.rfind("Tobrino: 名前を付けて保存 [/rec/voice.au]: ", 0), 0u);
  }
}

TEST(TerminalHost, SaveAsConfirmsAnExistingFile) {
  Host h;
  h.existing = {"taken.au"};
  h.terminal.Type("taken");
  h.terminal.Type("n");  // not that one
  h.terminal.Type("free");
  char name[1024];
  EXPECT_TRUE(h.host.ChooseSaveName(Request(name, "voice.au")));
  EXPECT_STREQ(name, "free.au");
  EXPECT_NE(h.terminal.written.find(
                "Tobrino: taken.au\nこのファイルはすでに存在します\n上書きしますか？ [y/n] "),
            std::string::npos);

  Host yes;
  yes.existing = {"taken.au"};
  yes.terminal.Type("taken.au");
  yes.terminal.Type("y");
  EXPECT_TRUE(yes.host.ChooseSaveName(Request(name, "voice.au")));
  EXPECT_STREQ(name, "taken.au");

  Host none;
  none.terminal.canAsk = false;
  EXPECT_FALSE(none.host.ChooseSaveName(Request(name, "voice.au")));
}

TEST(TerminalHost, ProgressLineOnlyOnATerminalAndOnlyWhenItChanges) {
  Host quiet;
  quiet.host.Rectangle(1, 0, 0, 57, 25);
  EXPECT_EQ(quiet.terminal.written, "");

  Host h;
  h.terminal.showsProgress = true;
  h.host.Rectangle(1, 0, 0, 57, 25);
  h.host.Rectangle(1, 0, 0, 57, 25);
  h.host.Rectangle(1, 0, 0, 289, 25);
  EXPECT_EQ(h.terminal.written, ProgressLine(57, 289) + ProgressLine(289, 289));
  EXPECT_EQ(ProgressLine(57, 289), "\r[#######                                 ]  19%");
  EXPECT_EQ(ProgressLine(289, 289), "\r[########################################] 100%");
  // A message starts on a line of its own.
  h.host.ShowMessage(1, "done", "Tobrino", 0);
  EXPECT_EQ(h.terminal.written.substr(h.terminal.written.size() - 15), "\nTobrino: done\n");
}

TEST(TerminalHost, WholeRunOnTheTerminal) {
  // An existing output, the overwrite question answered n, then a new name.
  Host h;
  FakeFileSystem files;
  WavFields s;
  s.data = Samples16({0, 100, 200});
  files.files["voice.wav"] = MakeWav(s);
  files.files["voice.au"] = "old";
  h.terminal.Type("n");
  h.terminal.Type("new");
  StdThreads threads;
  tobrino::Run run(h.host.Platform(files, threads), RunSettings{1, 1, 1});
  run.progressWindow = 1;
  run.progressFrame = 2;
  ConversionRun(run, "voice.wav");
  EXPECT_EQ(run.ending, RunEnding::kFinished);
  EXPECT_TRUE(h.host.ended());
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

const std::string kExistsText = "x.au\nこのファイルはすでに存在します\n上書きしますか？";

TEST(TerminalHost, NoClobberAnswersTheOverwriteQuestionWithAMessage) {
  FakeTerminal terminal;
  terminal.Type("y");  // never read
  TerminalHost host(
      terminal, [](const char*) { return true; },
      TerminalHostOptions{.replacing = Replacing::kNever});
  EXPECT_EQ(host.ShowMessage(1, kExistsText.c_str(), "Tobrino", 0x33), box::kIdCancel);
  EXPECT_EQ(terminal.written, "Tobrino: x.au\nこのファイルはすでに存在するため、置き換えません\n");
  EXPECT_EQ(terminal.answers.size(), 1u);
  EXPECT_EQ(host.unanswered(), 0);
  // The abort question is still asked.
  EXPECT_EQ(host.ShowMessage(1, "変換を中断しますか？", "Tobrino", 0x04), box::kIdYes);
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
    TerminalHost host(
        terminal, [](const char* p) { return std::string(p) == "taken.au"; },
        TerminalHostOptions{.replacing = c.replacing});
    char name[1024];
    EXPECT_TRUE(host.ChooseSaveName(Request(name, "voice.au")));
    EXPECT_STREQ(name, c.chosen);
    EXPECT_TRUE(terminal.answers.empty());
    if (c.shown) {
      EXPECT_NE(terminal.written.find(c.shown), std::string::npos) << terminal.written;
    } else {
      EXPECT_EQ(terminal.written, "Tobrino: 名前を付けて保存 [voice.au]: ");
    }
  }
}

TEST(TerminalHost, QuietDrawsNoBar) {
  FakeTerminal terminal;
  terminal.showsProgress = true;
  TerminalHost host(
      terminal, [](const char*) { return false; }, TerminalHostOptions{.quiet = true});
  host.Rectangle(1, 0, 0, 57, 25);
  host.Pause(100);
  host.ShowMessage(1, "x.wav\nこのファイルが見つかりません", "Tobrino", 0x30);
  EXPECT_EQ(terminal.written, "Tobrino: x.wav\nこのファイルが見つかりません\n");
  EXPECT_EQ(terminal.log,
            (std::vector<std::string>{"> Tobrino: x.wav\nこのファイルが見つかりません\n"}));
}

// A batch on the terminal: three files over the memory file system.
struct TerminalBatch {
  FakeTerminal terminal;
  FakeFileSystem files;
  StdThreads threads;
  std::unique_ptr<TerminalHost> host;
  std::unique_ptr<tobrino::Run> run;

  TerminalBatch() {
    WavFields s;
    s.data = Samples16({0, 100, 200});
    for (const char* name : {"a.wav", "b c.wav", "d.wav"}) files.files[name] = MakeWav(s);
  }
  void Start(const std::vector<std::string>& paths, RunSettings settings,
             TerminalHostOptions options = {}) {
    host = std::make_unique<TerminalHost>(
        terminal, [this](const char* p) { return files.files.count(p) > 0; }, options);
    run = std::make_unique<tobrino::Run>(host->Platform(files, threads), settings);
    run->progressWindow = 1;
    run->progressFrame = 2;
    ConvertFiles(*run, paths);
  }
};

TEST(TerminalHost, MessagesOfABatchNameTheirFile) {
  TerminalBatch b;
  b.files.files["b c.au"] = "old";
  b.terminal.canAsk = false;
  b.Start({"a.wav", "missing.wav", "b c.wav", "d.wav"}, RunSettings{1, 1, 1});
  EXPECT_EQ(b.files.files.at("b c.au"), "old");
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
  EXPECT_EQ(b.host->unanswered(), 1);
}

TEST(TerminalHost, UnansweredFilesAreCountedOnceEach) {
  // Two overwrite questions and the Save As after a failed write, each of
  // its own file, went unanswered.
  TerminalBatch b;
  b.files.files["a.au"] = "old";
  b.files.files["b c.au"] = "old";
  b.files.writeLocked.insert("d.au");
  b.terminal.canAsk = false;
  b.Start({"a.wav", "b c.wav", "d.wav"}, RunSettings{1, 0, 1});
  EXPECT_EQ(b.host->unanswered(), 3);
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
  EXPECT_EQ(b.run->results[1].ending, RunEnding::kCancelled);
  EXPECT_EQ(b.terminal.written,
            "Tobrino: b c.wav: b c.au\nこのファイルはすでに存在するため、置き換えません\n"
            "Tobrino: 変換が終了しました。\n");
}

}  // namespace
}  // namespace tobrino::testing
