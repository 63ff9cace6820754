/*
 * Runs the text-mode settings screen on typed lines and checks the exact sequence of output and
 * input. Each string given to the scripted terminal is one typed line; its log holds written text
 * after "> " and read lines after "< ", with "< END" once the script has run out. The in-memory
 * store shows what reached the settings file and which calls led there. Expected drawings are
 * built with SettingsScreenText, SettingsPrompt and VersionScreenText, so these are themselves
 * compared with spelled-out text in the first test and, for the first and last of them, in the
 * English one.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "frontend/run_texts.h"
#include "settings/settings_screen.h"
#include "tests/support/expected_texts.h"
#include "tests/support/fake_terminal.h"
#include "tests/unit/settings_fakes.h"

namespace tobrino {
namespace {

using testing::FakeSettingsStore;

// A key into the fake store's map; no such file has to exist on the machine.
const std::string kIni = "/opt/tobrino/au.ini";

using ScriptedTerminal = testing::FakeTerminal;

// The log entry of one drawing. The braces passed as checks follow the numbers on the screen: {1,
// 0, 1} is overwrite warning on, message off, mono on.
std::string Screen(RunSettings checks, bool apply) {
  return "> " + SettingsScreenText(checks, apply);
}
std::string Prompt(bool apply) {
  return "> " + SettingsPrompt(apply);
}

// The two calls use opposite boxes, so every box is seen both checked and empty, and Apply both
// disabled ("-" and a label in parentheses) and enabled ("a").
TEST(SettingsScreen, LooksLikeTheWindow) {
  EXPECT_EQ(SettingsScreenText(RunSettings{1, 0, 1}, false),
            "\nTobrino\n\n"
            "  1 [x] 上書き確認する\n"
            "  2 [ ] 終了時にメッセージを出す\n"
            "  3 [x] モノラルに変換する\n"
            "\n        v  バージョン情報\n\n"
            "  o  OK     c  ｷｬﾝｾﾙ     -  (更新)\n\n");
  EXPECT_EQ(SettingsScreenText(RunSettings{0, 1, 0}, true),
            "\nTobrino\n\n"
            "  1 [ ] 上書き確認する\n"
            "  2 [x] 終了時にメッセージを出す\n"
            "  3 [ ] モノラルに変換する\n"
            "\n        v  バージョン情報\n\n"
            "  o  OK     c  ｷｬﾝｾﾙ     a  更新\n\n");
  EXPECT_EQ(SettingsPrompt(false), "[1 2 3 v o c] > ");
  EXPECT_EQ(SettingsPrompt(true), "[1 2 3 v o c a] > ");
  EXPECT_EQ(VersionScreenText(),
            "\n  Tobrino  1.07\n  wav->au変換ソフトウェア\n  (C) 2026 Tobrino 開発チーム\n\n"
            "  o  OK\n\n");
}

TEST(SettingsScreen, ToggleApplyThenCancel) {
  FakeSettingsStore store;
  // The fake's default is "\r\n"; the file text expected below has plain newlines.
  store.lineEnd = "\n";
  store.files[kIni] = "[Parameters]\nMessage=2\n";
  ScriptedTerminal terminal({"1", "a", "c"});
  EXPECT_EQ(RunSettingsScreen(terminal, store, kIni), 0);
  const std::vector<std::string> expected = {
      // loaded: "2" is checked, and the missing keys are on as for the conversion
      Screen({1, 1, 1}, false), Prompt(false), "< 1",
      Screen({0, 1, 1}, true),  Prompt(true),  "< a",  // a click enables Apply
      Screen({0, 1, 1}, false), Prompt(false), "< c",  // Apply wrote and disabled itself
  };
  EXPECT_EQ(terminal.log, expected);
  // Message keeps its place and its 2 is written back as 1. The two keys that were missing are
  // added after it.
  EXPECT_EQ(store.files[kIni], "[Parameters]\nMessage=1\nWarnOverWrite=0\nConvertToMono=1\n");
}

// An empty line and a two-digit line change nothing, while " 2 " counts as 2 despite its blanks.
// The log keeps each line as typed, which is why the expected entry has two spaces before the 2.
TEST(SettingsScreen, KeysThatDoNothing) {
  FakeSettingsStore store;
  // "a" with Apply disabled, unknown keys and blanks: the prompt again, no redraw.
  ScriptedTerminal terminal({"a", "x", "", "12", " 2 "});
  RunSettingsScreen(terminal, store, kIni);
  const std::vector<std::string> expected = {
      Screen({1, 1, 1}, false),
      Prompt(false),
      "< a",
      Prompt(false),
      "< x",
      Prompt(false),
      "< ",
      Prompt(false),
      "< 12",
      Prompt(false),
      "<  2 ",
      Screen({1, 0, 1}, true),
      Prompt(true),
      "< END",
      "> \n",
  };
  EXPECT_EQ(terminal.log, expected);
  // The end of input is the close box: nothing was written.
  EXPECT_TRUE(store.files.empty());
  // The one read is the loading of the boxes. Without a "replace" entry, not even a failing write
  // was attempted.
  EXPECT_EQ(store.log, std::vector<std::string>{"read " + kIni});
}

TEST(SettingsScreen, OkWritesAllThreeAlsoWithApplyDisabled) {
  FakeSettingsStore store;
  store.lineEnd = "\n";
  // A capital letter works like the small one.
  ScriptedTerminal terminal({"O"});
  RunSettingsScreen(terminal, store, kIni);
  // Without a file the boxes show the conversion's defaults, and OK writes them.
  EXPECT_EQ(store.files[kIni], "[Parameters]\nWarnOverWrite=1\nMessage=1\nConvertToMono=1\n");
  EXPECT_EQ(terminal.log.back(), "< O");  // ended: nothing drawn after OK
}

TEST(SettingsScreen, AFailedWriteIsToldAndNothingEnds) {
  FakeSettingsStore store;
  store.files[kIni] = "[Parameters]\nMessage=1\n";
  // A locked path can still be read, so the screen loads normally and the failure appears at the
  // write.
  store.locked.insert(kIni);
  ScriptedTerminal terminal({"3", "a", "o", "c"});
  RunSettingsScreen(terminal, store, kIni);
  const std::string box = std::string("> Tobrino: ") + kIni + text::kAccessSuffix.japanese +
                          expected::kNothingSavedSuffix + "\n";
  // A failed write is followed by a full redraw, unlike an ignored key, which brings just the
  // prompt. The "c" at the end is still needed to leave, because the failed "o" did not.
  const std::vector<std::string> expected = {
      Screen({1, 1, 1}, false),
      Prompt(false),
      "< 3",
      Screen({1, 1, 0}, true),
      Prompt(true),
      "< a",
      box,  // Apply stays enabled
      Screen({1, 1, 0}, true),
      Prompt(true),
      "< o",
      box,  // OK does not end
      Screen({1, 1, 0}, true),
      Prompt(true),
      "< c",
  };
  EXPECT_EQ(terminal.log, expected);
  EXPECT_EQ(store.files[kIni], "[Parameters]\nMessage=1\n");
}

TEST(SettingsScreen, TheVersionViewAndBack) {
  FakeSettingsStore store;
  // The empty line closes the version view, though it does nothing on the settings screen itself.
  // The second "v" has no line after it, so the end of input is met inside the version view.
  ScriptedTerminal terminal({"2", "v", "", "v"});
  RunSettingsScreen(terminal, store, kIni);
  const std::vector<std::string> expected = {
      Screen({1, 1, 1}, false),
      Prompt(false),
      "< 2",
      Screen({1, 0, 1}, true),
      Prompt(true),
      "< v",
      "> " + VersionScreenText(),
      "> [o] > ",
      "< ",
      // Back with the boxes and Apply as they were.
      Screen({1, 0, 1}, true),
      Prompt(true),
      "< v",
      "> " + VersionScreenText(),
      "> [o] > ",
      "< END",
      "> \n",
      Screen({1, 0, 1}, true),
      Prompt(true),
      "< END",
      "> \n",
  };
  // End of input is met twice: first it closes the version view, then the redrawn settings screen
  // asks again and ends as well.
  EXPECT_EQ(terminal.log, expected);
  EXPECT_TRUE(store.files.empty());
}

TEST(SettingsScreen, ABoxToggledTwiceStillEnablesApply) {
  FakeSettingsStore store;
  store.lineEnd = "\n";
  store.files[kIni] = "[Parameters]\nWarnOverWrite=1\nMessage=0\nConvertToMono=0\n";
  ScriptedTerminal terminal({"1", "1", "a", "c"});
  RunSettingsScreen(terminal, store, kIni);
  // Each key adds a drawing, a prompt and the typed line, so drawings stand at 0, 3, 6 and 9.
  // Entry 6 follows the second "1": the boxes are as loaded, yet Apply is enabled. Entry 9 follows
  // "a".
  EXPECT_EQ(terminal.log[6], Screen({1, 0, 0}, true));
  EXPECT_EQ(terminal.log[9], Screen({1, 0, 0}, false));
  // The first read loads the boxes; the second belongs to Apply, which reads the file again before
  // replacing it. The parentheses keep the commas in the braces from splitting the macro's
  // arguments.
  EXPECT_EQ(store.log,
            (std::vector<std::string>{"read " + kIni, "read " + kIni, "replace " + kIni}));
  EXPECT_EQ(store.files[kIni], "[Parameters]\nWarnOverWrite=1\nMessage=0\nConvertToMono=0\n");
}

TEST(SettingsScreen, InEnglish) {
  namespace english = expected::english;
  // Ends just before the Apply label, so that both states of Apply can be compared with the same
  // beginning.
  const std::string screen =
      std::string("\nTobrino\n\n") + "  1 [x] " + english::kWarnOverWriteBox + "\n  2 [ ] " +
      english::kMessageBox + "\n  3 [x] " + english::kConvertToMonoBox + "\n\n        v  " +
      english::kVersionButton + "\n\n  o  OK     c  " + english::kCancelButton + "     ";
  EXPECT_EQ(SettingsScreenText(RunSettings{1, 0, 1}, false, Language::kEnglish),
            screen + "-  (" + english::kApplyButton + ")\n\n");
  EXPECT_EQ(SettingsScreenText(RunSettings{1, 0, 1}, true, Language::kEnglish),
            screen + "a  " + english::kApplyButton + "\n\n");
  const std::string version = std::string("\n  Tobrino  1.07\n  ") + english::kDescription +
                              "\n  " + english::kAuthorNotice + "\n\n  o  OK\n\n";
  EXPECT_EQ(VersionScreenText(Language::kEnglish), version);

  // The whole screen speaks it: each redraw, the version view and a failed
  // write.
  FakeSettingsStore store;
  // Locked without being in files: reading reports a missing file and the write still fails.
  store.locked.insert(kIni);
  ScriptedTerminal terminal({"1", "v", "", "o", "c"});
  RunSettingsScreen(terminal, store, kIni, Language::kEnglish);
  // Screen() in English. The prompts are compared through the same Prompt() as in the other tests,
  // since SettingsPrompt is called without a language.
  auto drawn = [](RunSettings checks, bool apply) {
    return "> " + SettingsScreenText(checks, apply, Language::kEnglish);
  };
  // No file: every box starts checked, as the conversion reads it.
  const std::vector<std::string> expected = {
      drawn({1, 1, 1}, false),
      Prompt(false),
      "< 1",
      drawn({0, 1, 1}, true),
      Prompt(true),
      "< v",
      "> " + version,
      "> [o] > ",
      "< ",
      drawn({0, 1, 1}, true),
      Prompt(true),
      "< o",
      std::string("> Tobrino: ") + kIni + english::kAccessSuffix + english::kNothingSavedSuffix +
          "\n",
      drawn({0, 1, 1}, true),
      Prompt(true),
      "< c",
  };
  EXPECT_EQ(terminal.log, expected);
}

}  // namespace
}  // namespace tobrino
