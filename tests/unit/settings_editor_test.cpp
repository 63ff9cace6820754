/*
 * Checks how the settings window loads, edits and writes the three keys of au.ini, with an
 * in-memory store and view in place of the disk and the dialog. Loading and saving are tested
 * first on their own, then through RunSettingsCommand, which takes a control's number, reads the
 * boxes from the view and writes through the store. Both fakes keep a log, so the tests compare
 * the order of calls as well as the resulting text. Loaded values are also held against
 * ReadRunSettings, the reader the conversion uses, so that window and conversion cannot drift
 * apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/run_texts.h"
#include "settings/settings_editor.h"
#include "settings_file/au_ini.h"
#include "tests/support/expected_texts.h"
#include "tests/support/utf16.h"
#include "tests/unit/settings_fakes.h"

namespace tobrino {
namespace {

using testing::FakeSettingsStore;
using testing::FakeSettingsView;
using Log = std::vector<std::string>;

// The same string is the key into store.files, the tail of the "read " and "replace " log entries
// and the start of the access message.
const std::string kIni = "C:\\Tools\\au.ini";

// One digit for each box in the order WarnOverWrite, Message, ConvertToMono, so {1, 0, 1} gives
// "101". The numbers are printed as they are: a Message=2 passed on unchanged would show as "121",
// so an expected "111" also proves that it was brought down to 1. StandardMuLaw is not part of the
// string.
std::string Flags(const RunSettings& s) {
  return std::to_string(s.WarnOverWrite) + std::to_string(s.Message) +
         std::to_string(s.ConvertToMono);
}

// The boxes show what the conversion goes by: a key that is there reads as
// it always has, a missing one (or a missing file) as the conversion takes it,
// on; so that OK without a change writes what the conversion already did.
TEST(LoadSettings, EachBoxShowsWhatTheConversionReadsForItsKey) {
  // A key that is there but has no usable number reads as 0, while a key that is absent reads as
  // 1. In "empty values" WarnOverWrite= therefore gives 0 next to a missing file's 1. Quotes of
  // either kind are taken off first: '2' counts as 2 and so as 1, and "" as empty and so as 0. In
  // the marked file the section heading follows the mark directly; if the mark hid it, the result
  // would be "111" and not "011".
  const struct {
    const char* what;
    // nullopt leaves the store without the file; an empty string puts in a file that exists and
    // holds nothing.
    std::optional<std::string> file;
    const char* flags;
  } cases[] = {
      {"no au.ini", std::nullopt, "111"},
      {"empty file", "", "111"},
      {"1 and 2", "[Parameters]\nWarnOverWrite=1\nMessage=2\nConvertToMono=1\n", "111"},
      {"0, -1, abc", "[Parameters]\nWarnOverWrite=0\nMessage=-1\nConvertToMono=abc\n", "000"},
      {"empty values", "[Parameters]\r\nWarnOverWrite=\r\nMessage=0\r\nConvertToMono=\r\n", "101"},
      {"one key", "[parameters]\nconverttomono=0\n", "110"},
      {"keys of another section", "[Other]\nWarnOverWrite=0\nMessage=0\n", "111"},
      {"quoted values",
       "[Parameters]\r\nWarnOverWrite=\"0\"\r\nMessage='2'\r\nConvertToMono=\"\"\r\n", "011"},
      {"UTF-8 mark", "\xEF\xBB\xBF[Parameters]\r\nWarnOverWrite=0\r\nConvertToMono=1\r\n", "011"},
      {"UTF-16 LE", testing::Utf16Le(u"[Parameters]\r\nMessage=0\r\nConvertToMono=\"1\"\r\n"),
       "101"},
      {"UTF-16 BE", testing::Utf16Be(u"[Parameters]\r\nWarnOverWrite=0\r\n"), "011"},
  };
  for (const auto& c : cases) {
    FakeSettingsStore store;
    if (c.file) store.files[kIni] = *c.file;
    const RunSettings shown = LoadSettings(store, kIni);
    EXPECT_EQ(Flags(shown), c.flags) << c.what;
    // Loading is a single read. An extra entry would mean that merely opening the window touches
    // the file.
    EXPECT_EQ(store.log, Log{"read " + kIni}) << c.what;
    // The same values the conversion reads from the same bytes.
    EXPECT_EQ(Flags(shown), Flags(ReadRunSettings(c.file, true))) << c.what;
  }
}

TEST(LoadSettings, AnUnreadableFileOrNoIniPathShowsWhatTheConversionUses) {
  // The conversion cannot read such a file either: it goes by its defaults.
  FakeSettingsStore store;
  // All three zeros differ from the defaults, so "111" below can only come from the defaults and
  // not from this text.
  store.files[kIni] = "[Parameters]\nWarnOverWrite=0\nMessage=0\nConvertToMono=0\n";
  store.unreadable.insert(kIni);
  EXPECT_EQ(Flags(LoadSettings(store, kIni)), "111");

  FakeSettingsStore none;
  EXPECT_EQ(Flags(LoadSettings(none, std::nullopt)), "111");
  // Without a path the store is not asked at all, not even for a read that would fail.
  EXPECT_TRUE(none.log.empty());
}

// A key already in [Parameters] is rewritten where it stands, and the missing ones are added at
// the end of that section in the fixed order. In the second case Message=2 becomes Message=1 in
// place, then WarnOverWrite=0 and ConvertToMono=0 go in after Own=x, ahead of the blank line. The
// WarnOverWrite=9 under [Later] belongs to another section and stays.
TEST(SettingsFileText, WritesTheThreeKeysInOrderAndKeepsTheRest) {
  const struct {
    const char* what;
    std::string before;
    RunSettings checks;
    std::string after;
  } cases[] = {
      {"new file",
       "",
       {1, 0, 1},
       "[Parameters]\r\nWarnOverWrite=1\r\nMessage=0\r\nConvertToMono=1\r\n"},
      {"2 becomes 1, other lines stay",
       "; mine\n[Parameters]\nMessage=2\nOwn=x\n\n[Later]\nWarnOverWrite=9\n",
       {0, 1, 0},
       "; mine\n[Parameters]\nMessage=1\nOwn=x\nWarnOverWrite=0\nConvertToMono=0\n\n"
       "[Later]\nWarnOverWrite=9\n"},
      {"all present, rewritten with the same values",
       "[Parameters]\r\nConvertToMono=0\r\nMessage=0\r\nWarnOverWrite=0\r\n",
       {0, 0, 0},
       "[Parameters]\r\nConvertToMono=0\r\nMessage=0\r\nWarnOverWrite=0\r\n"},
  };
  for (const auto& c : cases) {
    // The line ending passed in serves text that has none of its own, as in "new file". The second
    // case gets the same "\r\n" and still keeps its "\n" throughout.
    EXPECT_EQ(SettingsFileText(c.before, c.checks, "\r\n"), c.after) << c.what;
  }
}

// Added lines must be in the file's own encoding, since single-byte lines inside UTF-16 text would
// make it unreadable. A mark stays at the very front, even when it is all the file holds. In the
// UTF-16 LE case the quoted "1" is replaced by a plain 0, and Message=1 under [Other] does not
// count as present, so Message is added to [Parameters].
TEST(SettingsFileText, KeepsTheEncodingAndMarkOfTheFile) {
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"UTF-8 mark: the section found, not added again",
       "\xEF\xBB\xBF[Parameters]\r\nWarnOverWrite=1\r\n; \xE8\xA8\xAD\xE5\xAE\x9A\r\n",
       "\xEF\xBB\xBF[Parameters]\r\nWarnOverWrite=0\r\nMessage=1\r\nConvertToMono=0\r\n"
       "; \xE8\xA8\xAD\xE5\xAE\x9A\r\n"},
      {"UTF-8 mark alone", "\xEF\xBB\xBF",
       "\xEF\xBB\xBF[Parameters]\r\nWarnOverWrite=0\r\nMessage=1\r\nConvertToMono=0\r\n"},
      {"UTF-16 LE: UTF-16 lines only",
       testing::Utf16Le(
           u"; 設定\r\n[Parameters]\r\nWarnOverWrite=\"1\"\r\n[Other]\r\nMessage=1\r\n"),
       testing::Utf16Le(u"; 設定\r\n[Parameters]\r\nWarnOverWrite=0\r\nMessage=1\r\n"
                        u"ConvertToMono=0\r\n[Other]\r\nMessage=1\r\n")},
      {"UTF-16 BE, LF", testing::Utf16Be(u"[Parameters]\nConvertToMono=1\n"),
       testing::Utf16Be(u"[Parameters]\nConvertToMono=0\nWarnOverWrite=0\nMessage=1\n")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsFileText(c.before, RunSettings{0, 1, 0}, "\r\n"), c.after) << c.what;
  }
}

TEST(SaveSettings, WritesAllThreeKeysThroughOneReplace) {
  FakeSettingsStore store;
  // There is no file to take a line ending from, so the store's own is used.
  store.lineEnd = "\n";
  ASSERT_TRUE(SaveSettings(store, kIni, RunSettings{0, 1, 1}));
  EXPECT_EQ(store.files[kIni], "[Parameters]\nWarnOverWrite=0\nMessage=1\nConvertToMono=1\n");
  // The read has to come first because the new text is built from the old one. A single replace
  // carries all three keys, so no state with only some of them written can be left behind.
  EXPECT_EQ(store.log, (Log{"read " + kIni, "replace " + kIni}));
}

TEST(SaveSettings, KeepsTheStandardMuLawLineAsItIs) {
  // The window shows three boxes and writes three keys: the fourth setting,
  // which it does not show, stays as the user wrote it, whatever the view's
  // settings say of it.
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"on, among the keys", "[Parameters]\r\nWarnOverWrite=0\r\nStandardMuLaw=1\r\nMessage=0\r\n",
       "[Parameters]\r\nWarnOverWrite=1\r\nStandardMuLaw=1\r\nMessage=1\r\nConvertToMono=1\r\n"},
      {"off, last, its own spelling", "[Parameters]\nstandardmulaw = 0\n",
       "[Parameters]\nstandardmulaw = 0\nWarnOverWrite=1\nMessage=1\nConvertToMono=1\n"},
      {"in another section", "[Other]\nStandardMuLaw=1\n",
       "[Other]\nStandardMuLaw=1\n[Parameters]\nWarnOverWrite=1\nMessage=1\nConvertToMono=1\n"},
  };
  for (const auto& c : cases) {
    FakeSettingsStore store;
    // This differs from the first case's "\r\n", which shows that the ending found in the file
    // wins over the store's.
    store.lineEnd = "\n";
    store.files[kIni] = c.before;
    RunSettings checks{1, 1, 1};
    // The first case has StandardMuLaw=1 in the file, so a save that took this field from the
    // view's settings would turn it to 0 and be caught.
    checks.StandardMuLaw = 0;
    ASSERT_TRUE(SaveSettings(store, kIni, checks)) << c.what;
    EXPECT_EQ(store.files[kIni], c.after) << c.what;
    // Compares the meaning as well as the text: the conversion must read the same fourth setting
    // before and after the save. In the last case the key sits under [Other] and must not start to
    // count once [Parameters] is added below it.
    EXPECT_EQ(ReadRunSettings(store.files[kIni], 1).StandardMuLaw,
              ReadRunSettings(c.before, 1).StandardMuLaw)
        << c.what;
  }
}

TEST(SaveSettings, FailsWithoutTouchingTheFile) {
  const std::string before = "[Parameters]\r\nMessage=1\r\n; keep\r\n";
  {
    FakeSettingsStore store;  // read-only file or folder, full disk
    store.files[kIni] = before;
    // A locked path can still be read; it is the replace that fails, and its reason must reach the
    // caller.
    store.locked.insert(kIni);
    store.reason = "the disk is full";
    std::string reason;
    EXPECT_FALSE(SaveSettings(store, kIni, RunSettings{1, 1, 1}, &reason));
    EXPECT_EQ(store.files[kIni], before);
    EXPECT_EQ(reason, "the disk is full");  // the system's words, for the message
  }
  {
    // A file that cannot be read is not replaced: its other lines would be lost.
    FakeSettingsStore store;
    store.files[kIni] = before;
    store.unreadable.insert(kIni);
    store.reason = "access denied";
    std::string reason;
    EXPECT_FALSE(SaveSettings(store, kIni, RunSettings{1, 1, 1}, &reason));
    // The log ends after the read, so the replace was not even tried.
    EXPECT_EQ(store.log, Log{"read " + kIni});
    EXPECT_EQ(store.files[kIni], before);
    EXPECT_EQ(reason, "access denied");  // why it could not be read
  }
  {
    FakeSettingsStore store;  // no IniPath: the settings are never written
    EXPECT_FALSE(SaveSettings(store, std::nullopt, RunSettings{1, 1, 1}));
    EXPECT_TRUE(store.log.empty());
  }
}

TEST(AccessFailureText, IsIniPathTheAccessTextTheReasonAndThatNothingWasSaved) {
  // The Japanese access text as it always was, first.
  EXPECT_EQ(AccessFailureText(kIni),
            "C:\\Tools\\au.ini\n\xE3\x81\x93\xE3\x81\xAE\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4"
            "\xE3\x83\xAB\xE3\x81\xAB\xE3\x82\xA2\xE3\x82\xAF\xE3\x82\xBB\xE3\x82\xB9\xE3\x81\xA7"
            "\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x80\x82" +
                std::string(expected::kNothingSavedSuffix));
  // Without a path the bare file name takes its place at the head of the message.
  EXPECT_EQ(AccessFailureText(std::nullopt),
            std::string("au.ini") + text::kAccessSuffix.japanese + expected::kNothingSavedSuffix);
  // The system's reason goes on a line of its own between the access text and the closing
  // sentence; the calls above give no reason, and no empty line is left for it.
  EXPECT_EQ(AccessFailureText(kIni, UserTexts(Language::kEnglish), "Access is denied."),
            "C:\\Tools\\au.ini\nThis file cannot be accessed.\nAccess is denied.\n"
            "The settings were not saved.");
}

// Each row sends one command to a fresh store and view whose boxes stand at {1, 0, 1}. The numbers
// 2001 to 2007 are commands, and 2000 and 2008 test both edges of that range.
TEST(SettingsCommand, TheCommandTable) {
  // The store's reason for the failure, on a line of its own.
  const std::string box =
      "box " + kIni + text::kAccessSuffix.japanese + "\nno room" + expected::kNothingSavedSuffix;
  const std::string written = "[Parameters]\r\nWarnOverWrite=1\r\nMessage=0\r\nConvertToMono=1\r\n";
  const std::string before = "[Parameters]\r\nWarnOverWrite=0\r\n";
  const struct {
    const char* what;
    int id;
    bool locked;
    // Tells whether the number is a command of this window, not whether it succeeded: OK and Apply
    // on a locked file still return true.
    bool handled;
    // The calls in order. "checks" comes before the write, and "close" or "apply off" appears only
    // when the write went through, so a failed save keeps the window open with the user's choices.
    Log view;
    std::string file;  // au.ini afterwards
  } cases[] = {
      {"OK saves and closes", 2001, false, true, {"checks", "close"}, written},
      {"OK that cannot write tells and stays open", 2001, true, true, {"checks", box}, before},
      {"Cancel closes and saves nothing", 2002, false, true, {"close"}, before},
      {"Apply saves and disables itself", 2003, false, true, {"checks", "apply off"}, written},
      {"Apply that cannot write tells and stays enabled",
       2003,
       true,
       true,
       {"checks", box},
       before},
      {"WarnOverWrite box enables Apply", 2004, false, true, {"apply on"}, before},
      {"Message box enables Apply", 2005, false, true, {"apply on"}, before},
      {"ConvertToMono box enables Apply", 2006, false, true, {"apply on"}, before},
      {"version opens the About box", 2007, false, true, {"about"}, before},
      {"IDOK is not a command here", 1, false, false, {}, before},
      {"IDCANCEL is not a command here", 2, false, false, {}, before},
      {"below the range", 2000, false, false, {}, before},
      {"above the range", 2008, false, false, {}, before},
  };
  for (const auto& c : cases) {
    FakeSettingsStore store;
    store.files[kIni] = before;
    store.reason = "no room";
    if (c.locked) store.locked.insert(kIni);
    FakeSettingsView view;
    view.checks = RunSettings{1, 0, 1};
    EXPECT_EQ(RunSettingsCommand(c.id, view, store, kIni), c.handled) << c.what;
    EXPECT_EQ(view.log, c.view) << c.what;
    EXPECT_EQ(store.files[kIni], c.file) << c.what;
  }
}

// SettingsCommandOf turns what the dialog handling sends into the numbers RunSettingsCommand
// knows, since that one does not handle 1 and 2 itself. The focus matters for Enter alone: a
// focused button is pressed, and anything else, such as checkbox 2005, gives OK.
TEST(SettingsCommand, TheDialogKeysAreTheButtonsCommands) {
  constexpr int kEnter = 1;   // IDOK, as the dialog handling sends Enter
  constexpr int kEscape = 2;  // IDCANCEL, for Escape
  const struct {
    const char* what;
    int id;
    int focused;  // the control that has the focus, 0 for none
    int command;
  } cases[] = {
      {"Enter without a focus is OK", kEnter, 0, 2001},
      {"Enter on a checkbox is OK", kEnter, 2005, 2001},
      {"Enter on OK", kEnter, 2001, 2001},
      {"Enter presses the focused Cancel", kEnter, 2002, 2002},
      {"Enter presses the focused Apply", kEnter, 2003, 2003},
      {"Enter presses the focused version button", kEnter, 2007, 2007},
      {"Escape is Cancel", kEscape, 0, 2002},
      {"Escape is Cancel whatever has the focus", kEscape, 2003, 2002},
      {"a button's own command", 2003, 2001, 2003},
      {"a checkbox's own command", 2004, 0, 2004},
      {"other identifiers stay themselves", 2008, 2001, 2008},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsCommandOf(c.id, c.focused), c.command) << c.what;

  // The About box ends on its OK button and on both keys, on nothing else.
  for (const int id : {4000, kEnter, kEscape}) EXPECT_TRUE(EndsAbout(id)) << id;
  // The settings window's own OK, 2001, is among these: the two windows do not share their button
  // numbers.
  for (const int id : {0, 3, 2001, 5000, 8000}) EXPECT_FALSE(EndsAbout(id)) << id;
}

// Apply writes {1, 1, 0}. The later tick of ConvertToMono lives only in the view, and Cancel
// closes without reading the boxes, so the file keeps ConvertToMono=0.
TEST(SettingsCommand, ApplyThenAChangeThenCancelKeepsWhatApplyWrote) {
  FakeSettingsStore store;
  FakeSettingsView view;
  view.checks = RunSettings{1, 1, 0};
  RunSettingsCommand(2005, view, store, kIni);
  RunSettingsCommand(2003, view, store, kIni);
  EXPECT_FALSE(view.applyEnabled);
  // The command for a box does not change its value, so the test sets the value first and then
  // sends the command, as a click would.
  view.checks.ConvertToMono = 1;
  RunSettingsCommand(2006, view, store, kIni);
  EXPECT_TRUE(view.applyEnabled);
  RunSettingsCommand(2002, view, store, kIni);
  EXPECT_EQ(store.files[kIni],
            "[Parameters]\r\nWarnOverWrite=1\r\nMessage=1\r\nConvertToMono=0\r\n");
  EXPECT_EQ(view.log.back(), "close");
}

TEST(SettingsCommand, NoAuIniAndCancelLeavesTheFileAbsent) {
  FakeSettingsStore store;
  FakeSettingsView view;
  const RunSettings loaded = LoadSettings(store, kIni);
  EXPECT_EQ(Flags(loaded), "111");  // what the conversion goes by without the file
  RunSettingsCommand(2002, view, store, kIni);
  // count looks without inserting; indexing files here would itself create an entry for the path.
  EXPECT_EQ(store.files.count(kIni), 0u);
  // OK instead creates it with all three keys as the boxes show them.
  view.checks = loaded;
  // Closing through Cancel left nothing behind in the store, so this save starts from no file, and
  // the loaded "111" becomes three explicit keys.
  RunSettingsCommand(2001, view, store, kIni);
  EXPECT_EQ(store.files[kIni],
            "[Parameters]\r\nWarnOverWrite=1\r\nMessage=1\r\nConvertToMono=1\r\n");
}

}  // namespace
}  // namespace tobrino
