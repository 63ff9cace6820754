// Which files a command line names: the Windows program's command-line text,
// the terminal command's arguments and options, and where the terminal
// command keeps its settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "shell/command_line.h"
#include "shell/settings_location.h"
#include "shell/terminal_command.h"

namespace tobrino {
namespace {

using ::testing::ElementsAreArray;
using Paths = std::vector<std::string>;

IsFileFn Existing(std::set<std::string> files) {
  return [files = std::move(files)](const std::string& p) { return files.count(p) > 0; };
}

TEST(SplitCommandText, BlanksSeparateQuotesGroup) {
  const struct {
    const char* text;
    Paths pieces;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"a.wav", {"a.wav"}},
      {"a.wav  b.wav\tc.wav ", {"a.wav", "b.wav", "c.wav"}},
      {"\"C:\\a.wav\" \"C:\\b c.wav\" C:\\d.wav", {"C:\\a.wav", "C:\\b c.wav", "C:\\d.wav"}},
      // A backslash is an ordinary byte, also before a quote.
      {"\"C:\\My Music\\\" x", {"C:\\My Music\\", "x"}},
      // Quoted and unquoted parts next to each other make one piece.
      {"a\"b c\"d e", {"ab cd", "e"}},
      {"\"\" x", {"", "x"}},
      {"\"unclosed piece", {"unclosed piece"}},
      // Shift-JIS: 0x5C as the second byte of ソ stays where it is.
      {"\"C:\\\x83\x5C\\a b.wav\" C:\\\x83\x5C.wav", {"C:\\\x83\x5C\\a b.wav", "C:\\\x83\x5C.wav"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandText(c.text), c.pieces) << c.text;
}

TEST(WavPathsFromCommandText, OnePathIsThePathOfTheSingleFileRule) {
  // A quoted text of one piece, or an unquoted text whose pieces are not all
  // files, names exactly the path that the single-file rule names.
  const struct {
    const char* text;
    bool piecesMayExist;  // also when every piece names a file
  } cases[] = {
      {"\"C:\\My Music\\voice.wav\"", true},
      {"\"C:\\unclosed.wav", true},
      {"\"\"", true},
      {"\"C:\\a.wav\"   ", true},
      {"\"C:\\a\"b.wav", true},  // one piece, "C:\ab.wav"; the path has always been "C:\a"
      {"voice.wav", true},
      {"C:\\My Music\\voice.wav  ", false},
      {"voice.wav \"x\"", false},
      {"C:\\Program Files\\a.wav", false},
  };
  for (const auto& c : cases) {
    for (const bool exists : {false, true}) {
      if (exists && !c.piecesMayExist) continue;
      const IsFileFn isFile = [exists](const std::string&) { return exists; };
      EXPECT_EQ(WavPathsFromCommandText(c.text, isFile),
                Paths{std::string(WavPathFromCommandText(c.text))})
          << c.text << (exists ? ", every piece a file" : "");
    }
  }
}

TEST(WavPathsFromCommandText, ListsOfFiles) {
  const IsFileFn files = Existing({"C:\\a.wav", "C:\\b c.wav", "C:\\d.wav", "C:\\My"});
  const struct {
    const char* text;
    Paths paths;
  } cases[] = {
      // Quoted first: a list, whether or not its files exist.
      {"\"C:\\a.wav\" \"C:\\b c.wav\" C:\\d.wav", {"C:\\a.wav", "C:\\b c.wav", "C:\\d.wav"}},
      {"\"C:\\a.wav\" C:\\missing.wav C:\\d.wav", {"C:\\a.wav", "C:\\missing.wav", "C:\\d.wav"}},
      {"\"C:\\b c.wav\" extra", {"C:\\b c.wav", "extra"}},
      // Unquoted: a list only when every piece is an existing file.
      {"C:\\a.wav \"C:\\b c.wav\" C:\\d.wav", {"C:\\a.wav", "C:\\b c.wav", "C:\\d.wav"}},
      {"C:\\a.wav C:\\d.wav ", {"C:\\a.wav", "C:\\d.wav"}},
      {"C:\\a.wav C:\\missing.wav", {"C:\\a.wav C:\\missing.wav"}},
      {"C:\\My Music\\e.wav", {"C:\\My Music\\e.wav"}},  // "C:\My" is a file, "Music\e.wav" not
      {"C:\\My Music\\e.wav C:\\a.wav", {"C:\\My Music\\e.wav C:\\a.wav"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WavPathsFromCommandText(c.text, files), c.paths) << c.text;
  // Both pieces of "C:\My Music\e.wav" exist as files: then they are two files.
  EXPECT_EQ(WavPathsFromCommandText("C:\\My Music\\e.wav", Existing({"C:\\My", "Music\\e.wav"})),
            (Paths{"C:\\My", "Music\\e.wav"}));
}

TEST(WavPathsFromArguments, EachArgumentOneFileUnlessOnlyTheJoinedPathExists) {
  const IsFileFn files = Existing({"a.wav", "My Music/b c.wav", "x y"});
  const struct {
    Paths arguments;
    Paths paths;
  } cases[] = {
      {{"a.wav"}, {"a.wav"}},
      {{"missing.wav"}, {"missing.wav"}},
      {{"a.wav", "missing.wav", "a.wav"}, {"a.wav", "missing.wav", "a.wav"}},
      {{"My", "Music/b", "c.wav"}, {"My Music/b c.wav"}},
      {{"My", "Music/missing.wav"}, {"My", "Music/missing.wav"}},
      {{"x", "y"}, {"x y"}},
      {{"a.wav", "y"}, {"a.wav", "y"}},
      {{"My Music/b", "c.wav"}, {"My Music/b c.wav"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WavPathsFromArguments(c.arguments, files), c.paths)
        << ::testing::PrintToString(c.arguments);
  }
  // One argument names a file: no joining, although the joined path exists too.
  const IsFileFn withX = Existing({"x", "x y"});
  EXPECT_EQ(WavPathsFromArguments({"x", "y"}, withX), (Paths{"x", "y"}));
}

using Action = TerminalCommand::Action;

TEST(ParseTerminalCommand, OptionsThenFiles) {
  const IsFileFn files = Existing({"a.wav", "b.wav", "My Music/c.wav", "-y"});
  const struct {
    Paths arguments;
    Action action;
    Replacing replacing;
    bool quiet;
    std::optional<std::string> output;
    Paths files;
  } cases[] = {
      {{}, Action::kSettings, Replacing::kAsk, false, std::nullopt, {}},
      {{"a.wav"}, Action::kConvert, Replacing::kAsk, false, std::nullopt, {"a.wav"}},
      {{"a.wav", "b.wav"},
       Action::kConvert,
       Replacing::kAsk,
       false,
       std::nullopt,
       {"a.wav", "b.wav"}},
      {{"-y", "a.wav"}, Action::kConvert, Replacing::kAlways, false, std::nullopt, {"a.wav"}},
      {{"--yes", "a.wav"}, Action::kConvert, Replacing::kAlways, false, std::nullopt, {"a.wav"}},
      {{"-n", "a.wav"}, Action::kConvert, Replacing::kNever, false, std::nullopt, {"a.wav"}},
      {{"--no-clobber", "a.wav"},
       Action::kConvert,
       Replacing::kNever,
       false,
       std::nullopt,
       {"a.wav"}},
      // The later of -y and -n counts.
      {{"-y", "-n", "a.wav"}, Action::kConvert, Replacing::kNever, false, std::nullopt, {"a.wav"}},
      {{"-ny", "a.wav"}, Action::kConvert, Replacing::kAlways, false, std::nullopt, {"a.wav"}},
      {{"-q", "a.wav"}, Action::kConvert, Replacing::kAsk, true, std::nullopt, {"a.wav"}},
      {{"--quiet", "a.wav"}, Action::kConvert, Replacing::kAsk, true, std::nullopt, {"a.wav"}},
      {{"-qy", "a.wav"}, Action::kConvert, Replacing::kAlways, true, std::nullopt, {"a.wav"}},
      {{"-o", "x.au", "a.wav"}, Action::kConvert, Replacing::kAsk, false, "x.au", {"a.wav"}},
      {{"-ox.au", "a.wav"}, Action::kConvert, Replacing::kAsk, false, "x.au", {"a.wav"}},
      {{"-qo", "x.au", "a.wav"}, Action::kConvert, Replacing::kAsk, true, "x.au", {"a.wav"}},
      {{"--output", "x.au", "a.wav"}, Action::kConvert, Replacing::kAsk, false, "x.au", {"a.wav"}},
      {{"--output=x.au", "a.wav"}, Action::kConvert, Replacing::kAsk, false, "x.au", {"a.wav"}},
      {{"-o", "-", "a.wav"}, Action::kConvert, Replacing::kAsk, false, "-", {"a.wav"}},
      {{"-o", "-y", "a.wav"}, Action::kConvert, Replacing::kAsk, false, "-y", {"a.wav"}},
      {{"-"}, Action::kConvert, Replacing::kAsk, false, std::nullopt, {"-"}},
      {{"-q", "-"}, Action::kConvert, Replacing::kAsk, true, std::nullopt, {"-"}},
      // "--" ends the options; so does the first file.
      {{"--", "-y"}, Action::kConvert, Replacing::kAsk, false, std::nullopt, {"-y"}},
      {{
           "-q",
           "--",
           "-",
       },
       Action::kConvert,
       Replacing::kAsk,
       true,
       std::nullopt,
       {"-"}},
      {{"a.wav", "-y"}, Action::kConvert, Replacing::kAsk, false, std::nullopt, {"a.wav", "-y"}},
      // The joining of the arguments after the options.
      {{"-y", "My", "Music/c.wav"},
       Action::kConvert,
       Replacing::kAlways,
       false,
       std::nullopt,
       {"My Music/c.wav"}},
      {{"-o", "x.au", "My", "Music/c.wav"},
       Action::kConvert,
       Replacing::kAsk,
       false,
       "x.au",
       {"My Music/c.wav"}},
      // Help and version win.
      {{"-h"}, Action::kHelp, Replacing::kAsk, false, std::nullopt, {}},
      {{"--help", "a.wav"}, Action::kHelp, Replacing::kAsk, false, std::nullopt, {}},
      {{"-yh", "a.wav"}, Action::kHelp, Replacing::kAlways, false, std::nullopt, {}},
      {{"-x", "--help"}, Action::kHelp, Replacing::kAsk, false, std::nullopt, {}},
      {{"-V"}, Action::kVersion, Replacing::kAsk, false, std::nullopt, {}},
      {{"--version"}, Action::kVersion, Replacing::kAsk, false, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    const TerminalCommand command = ParseTerminalCommand(c.arguments, files);
    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.action, c.action) << what << " " << command.error;
    EXPECT_EQ(command.replacing, c.replacing) << what;
    EXPECT_EQ(command.quiet, c.quiet) << what;
    EXPECT_EQ(command.output, c.output) << what;
    EXPECT_EQ(command.files, c.files) << what;
    EXPECT_EQ(command.error, "") << what;
  }
}

TEST(ParseTerminalCommand, StandardAndSpecifiedChooseTheCodingTheLaterCounting) {
  const IsFileFn files = Existing({"a.wav", "--standard"});
  const struct {
    Paths arguments;
    std::optional<bool> standard;
    Paths files;
  } cases[] = {
      {{"a.wav"}, std::nullopt, {"a.wav"}},
      {{"--standard", "a.wav"}, true, {"a.wav"}},
      {{"--specified", "a.wav"}, false, {"a.wav"}},
      {{"--standard", "--specified", "a.wav"}, false, {"a.wav"}},
      {{"--specified", "-y", "--standard", "a.wav"}, true, {"a.wav"}},
      {{"-q", "--standard", "-o", "x.au", "a.wav"}, true, {"a.wav"}},
      {{"--", "--standard"}, std::nullopt, {"--standard"}},
      {{"a.wav", "--standard"}, std::nullopt, {"a.wav", "--standard"}},
  };
  for (const auto& c : cases) {
    const TerminalCommand command = ParseTerminalCommand(c.arguments, files);
    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.action, Action::kConvert) << what << " " << command.error;
    EXPECT_EQ(command.standardMuLaw, c.standard) << what;
    EXPECT_EQ(command.files, c.files) << what;
  }
  // Long names only, and no value.
  const struct {
    Paths arguments;
    std::string error;
  } wrong[] = {
      {{"--standard=1", "a.wav"}, "このオプションは値を取りません: --standard=1"},
      {{"--stand", "a.wav"}, "知らないオプションです: --stand"},
      {{"--specify", "a.wav"}, "知らないオプションです: --specify"},
  };
  for (const auto& c : wrong) {
    const TerminalCommand command = ParseTerminalCommand(c.arguments, files);
    EXPECT_EQ(command.action, Action::kUsageError) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.error, c.error);
  }
}

TEST(ParseTerminalCommand, MistakesAreUsageErrorsThatSayWhat) {
  const IsFileFn files = Existing({"a.wav", "b.wav"});
  const struct {
    Paths arguments;
    std::string error;
  } cases[] = {
      {{"-x", "a.wav"}, "知らないオプションです: -x"},
      {{"-yz", "a.wav"}, "知らないオプションです: -z"},
      {{"--frobnicate", "a.wav"}, "知らないオプションです: --frobnicate"},
      {{"--ye", "a.wav"}, "知らないオプションです: --ye"},
      {{"--yes=1", "a.wav"}, "このオプションは値を取りません: --yes=1"},
      {{"-o"}, "このオプションには値が要ります: -o"},
      {{"--output"}, "このオプションには値が要ります: --output"},
      {{"--output=", "a.wav"}, "このオプションには値が要ります: -o"},
      {{"-q"}, "WAVファイルがありません"},
      {{"--"}, "WAVファイルがありません"},
      {{"-o", "x.au", "a.wav", "b.wav"}, "-o はWAVファイルが一つのときだけ使えます"},
      {{"-", "a.wav"}, "- (標準入力) はほかのWAVファイルと一緒には使えません"},
      {{"a.wav", "-"}, "- (標準入力) はほかのWAVファイルと一緒には使えません"},
  };
  for (const auto& c : cases) {
    const TerminalCommand command = ParseTerminalCommand(c.arguments, files);
    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.action, Action::kUsageError) << what;
    EXPECT_EQ(command.error, c.error) << what;
    EXPECT_THAT(command.files, ::testing::IsEmpty()) << what;
  }
}

TEST(TerminalIniPath, BesideTheBinaryWhenThereElseTheUsersConfigFolder) {
  const std::optional<std::string> beside = "/opt/tobrino/bin/au.ini";
  const auto there = [](const std::string& p) { return p == "/opt/tobrino/bin/au.ini"; };
  const auto absent = [](const std::string&) { return false; };
  const struct {
    bool besideExists;
    const char* xdg;
    const char* home;
    std::optional<std::string> path;
  } cases[] = {
      {true, "/x/config", "/home/u", "/opt/tobrino/bin/au.ini"},
      {false, "/x/config", "/home/u", "/x/config/tobrino/au.ini"},
      {false, "/x/config/", "/home/u", "/x/config/tobrino/au.ini"},
      {false, nullptr, "/home/u", "/home/u/.config/tobrino/au.ini"},
      {false, "", "/home/u", "/home/u/.config/tobrino/au.ini"},
      {false, "relative/config", "/home/u/", "/home/u/.config/tobrino/au.ini"},
      {false, nullptr, "/", "/.config/tobrino/au.ini"},
      // Nowhere else to go: beside the binary.
      {false, nullptr, nullptr, "/opt/tobrino/bin/au.ini"},
      {false, "relative", "", "/opt/tobrino/bin/au.ini"},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.xdg ? c.xdg : "(unset)") + " " +
                             (c.home ? c.home : "(unset)") + " " + (c.besideExists ? "there" : "");
    if (c.besideExists) {
      EXPECT_EQ(TerminalIniPath(beside, there, c.xdg, c.home), c.path) << what;
    } else {
      EXPECT_EQ(TerminalIniPath(beside, absent, c.xdg, c.home), c.path) << what;
    }
  }
  // No path beside the binary (too long for the name buffer, say).
  EXPECT_EQ(TerminalIniPath(std::nullopt, absent, nullptr, "/home/u"),
            "/home/u/.config/tobrino/au.ini");
  EXPECT_EQ(TerminalIniPath(std::nullopt, absent, nullptr, nullptr), std::nullopt);
}

}  // namespace
}  // namespace tobrino
