// Which files a command line names: the Windows program's command-line text,
// the terminal command's arguments and options, and where the terminal
// command keeps its settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "frontend/command_line.h"
#include "frontend/terminal_command.h"
#include "settings_file/settings_location.h"

namespace tobrino {
namespace {

using ::testing::ElementsAreArray;
using Paths = std::vector<std::string>;

// Makes a lookup over a fixed set of names, so no test here touches the real disk. Names match
// byte for byte: a folder in the set says nothing about the files below it, and anything unlisted
// does not exist.
ExistsFn Existing(std::set<std::string> files) {
  // The set is moved into the closure, which has to own it: the returned function is called long
  // after the parameter is gone.
  return [files = std::move(files)](const std::string& p) { return files.count(p) > 0; };
}

// Files and folders by name; anything else is missing.
PathKindFn Kinds(std::set<std::string> files, std::set<std::string> folders = {}) {
  // No path is normalised, so "music" and "music/" are two names and a test that needs both must
  // list both.
  return [files = std::move(files), folders = std::move(folders)](const std::string& p) {
    // Files are asked first, so a name put in both sets counts as a file.
    return files.count(p)     ? PathKind::kFile
           : folders.count(p) ? PathKind::kFolder
                              : PathKind::kMissing;
  };
}

// Pieces end only at blanks outside quotes, and the quotes themselves are dropped. In a"b c"d e
// the blank after b is quoted and stays, the one after d ends the piece, which gives "ab cd" and
// "e". A pair of quotes with nothing between still makes a piece, an empty one, and a missing
// closing quote is taken to be at the end of the text.
TEST(SplitCommandText, BlanksSeparateQuotesGroup) {
  const struct {
    // A \x escape in a literal swallows every hex digit that follows it, so a row with raw
    // Shift-JIS bytes needs a character such as a backslash or a dot right after \x5C. A letter
    // from a to f there would change the byte.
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

// The expected value is not written out but taken from WavPathFromCommandText, so this test ties
// the two functions together: a change to how one of them reads a single path must be made in the
// other too.
TEST(WavPathsFromCommandText, OnePathIsThePathOfTheSingleFileRule) {
  // A quoted text of one piece, an unquoted text that names something (then
  // its pieces may too), or one of which nothing names anything, names
  // exactly the path that the single-file rule names.
  const char* const cases[] = {
      "\"C:\\My Music\\voice.wav\"",
      "\"C:\\unclosed.wav",
      "\"\"",
      "\"C:\\a.wav\"   ",
      "\"C:\\a\"b.wav",  // one piece, "C:\ab.wav"; the path has always been "C:\a"
      "voice.wav",
      "C:\\My Music\\voice.wav  ",
      "voice.wav \"x\"",
      "C:\\Program Files\\a.wav",
  };
  for (const char* text : cases) {
    // The two extremes are enough here: either the whole text names something, or no piece of it
    // does, and both must lead to one path. Texts of which only some pieces exist belong to the
    // next test.
    for (const bool exists : {false, true}) {
      // The path asked about is ignored, so the outcome cannot depend on which spelling of it the
      // code looks up.
      const ExistsFn anything = [exists](const std::string&) { return exists; };
      // The expected list has exactly one element even when the path in it is empty, so an empty
      // list would fail for a text such as a bare pair of quotes.
      EXPECT_EQ(WavPathsFromCommandText(text, anything),
                Paths{std::string(WavPathFromCommandText(text))})
          << text << (exists ? ", every path there" : ", nothing there");
    }
  }
}

// The rows follow an order of decisions: a leading quote makes a list at once; otherwise the whole
// text is tried as one path; then its pieces are looked up, and one that exists is enough for a
// list; failing that, the whole text is the path. For C:\My Music\e.wav the whole is not in the
// set but C:\My is, so it becomes C:\My and Music\e.wav. For C:\Your Music\e.wav neither piece is
// there, so it stays whole.
TEST(WavPathsFromCommandText, ListsOfFiles) {
  // An ExistsFn cannot tell a file from a folder, so C:\My and C:\rec are simply names that exist.
  // C:\My is there to make an unquoted path with a blank fall apart.
  const ExistsFn files = Existing({"C:\\a.wav", "C:\\b c.wav", "C:\\d.wav", "C:\\My", "C:\\rec"});
  const struct {
    const char* text;
    Paths paths;
  } cases[] = {
      // Quoted first: a list, whether or not its files exist.
      {"\"C:\\a.wav\" \"C:\\b c.wav\" C:\\d.wav", {"C:\\a.wav", "C:\\b c.wav", "C:\\d.wav"}},
      {"\"C:\\a.wav\" C:\\missing.wav C:\\d.wav", {"C:\\a.wav", "C:\\missing.wav", "C:\\d.wav"}},
      {"\"C:\\b c.wav\" extra", {"C:\\b c.wav", "extra"}},
      // Unquoted and naming nothing as a whole: a list once one piece names
      // something (a file, a folder), the missing ones among it.
      {"C:\\a.wav \"C:\\b c.wav\" C:\\d.wav", {"C:\\a.wav", "C:\\b c.wav", "C:\\d.wav"}},
      {"C:\\a.wav C:\\d.wav ", {"C:\\a.wav", "C:\\d.wav"}},
      {"C:\\a.wav C:\\missing.wav", {"C:\\a.wav", "C:\\missing.wav"}},
      {"C:\\a.wav C:\\missing.wav C:\\d.wav", {"C:\\a.wav", "C:\\missing.wav", "C:\\d.wav"}},
      {"C:\\missing.wav C:\\rec", {"C:\\missing.wav", "C:\\rec"}},
      {"C:\\My Music\\e.wav", {"C:\\My", "Music\\e.wav"}},
      {"C:\\My Music\\e.wav C:\\a.wav", {"C:\\My", "Music\\e.wav", "C:\\a.wav"}},
      // Nothing named by any piece: the one path it has always been.
      {"C:\\gone.wav C:\\missing.wav", {"C:\\gone.wav C:\\missing.wav"}},
      {"C:\\Your Music\\e.wav", {"C:\\Your Music\\e.wav"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WavPathsFromCommandText(c.text, files), c.paths) << c.text;
  // Both pieces of "C:\My Music\e.wav" exist as files: then they are two files.
  EXPECT_EQ(WavPathsFromCommandText("C:\\My Music\\e.wav", Existing({"C:\\My", "Music\\e.wav"})),
            (Paths{"C:\\My", "Music\\e.wav"}));
  // One existing file with blanks stays one path, whatever its pieces name.
  EXPECT_EQ(WavPathsFromCommandText("C:\\My Music\\e.wav",
                                    Existing({"C:\\My", "Music\\e.wav", "C:\\My Music\\e.wav"})),
            (Paths{"C:\\My Music\\e.wav"}));
}

// The arguments are joined with single blanks only when none of them exists alone and the joined
// path does. My, Music/b and c.wav are each missing while "My Music/b c.wav" is in the set, so
// three arguments become one path. With Music/missing.wav the joined path is missing too, and the
// arguments stay apart. Order and duplicates are kept, as the row with a.wav twice shows.
TEST(WavPathsFromArguments, EachArgumentOneFileUnlessOnlyTheJoinedPathExists) {
  // None of the pieces My, Music/b, c.wav, x or y is listed by itself; adding one would stop the
  // joining that the rows rely on.
  const ExistsFn files = Existing({"a.wav", "My Music/b c.wav", "x y"});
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
  const ExistsFn withX = Existing({"x", "x y"});
  // The first argument alone settles it: x exists, so "x y" is not used even though y is missing.
  EXPECT_EQ(WavPathsFromArguments({"x", "y"}, withX), (Paths{"x", "y"}));
}

using Action = TerminalCommand::Action;

// Letters in a bundle are read from left to right, so -ny ends as kAlways. An option that needs a
// value takes the rest of its bundle (-ox.au) or else the whole next argument, even one that looks
// like an option: in -o -y a.wav the output is "-y" and replacing stays kAsk.
TEST(ParseTerminalCommand, OptionsAndFilesInAnyOrder) {
  // "-y" is listed as a file so that the rows after "--" name something that exists; whether it is
  // read as an option must depend on its place, not on the disk.
  const PathKindFn files = Kinds({"a.wav", "b.wav", "My Music/c.wav", "-y"});
  const struct {
    Paths arguments;
    Action action;
    // Holds what the parse had gathered even when another action wins: -yh gives kHelp and still
    // kAlways, while the files are dropped.
    Replacing replacing;
    bool quiet;
    // No value means that no output option was given. "-" and "out/" are expected exactly as
    // typed, since the parser passes the text on without resolving it.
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
      // "--" ends the options, and nothing else does.
      {{"--", "-y"}, Action::kConvert, Replacing::kAsk, false, std::nullopt, {"-y"}},
      {{"a.wav", "--", "-y"},
       Action::kConvert,
       Replacing::kAsk,
       false,
       std::nullopt,
       {"a.wav", "-y"}},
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
      {{"a.wav", "-y"}, Action::kConvert, Replacing::kAlways, false, std::nullopt, {"a.wav"}},
      {{"a.wav", "-o", "x.au"}, Action::kConvert, Replacing::kAsk, false, "x.au", {"a.wav"}},
      {{"a.wav", "-qn", "b.wav", "-o", "out/"},
       Action::kConvert,
       Replacing::kNever,
       true,
       "out/",
       {"a.wav", "b.wav"}},
      {{"-", "-o", "-"}, Action::kConvert, Replacing::kAsk, false, "-", {"-"}},
      // The joining of the file arguments, wherever the options stand.
      {{"My", "-y", "Music/c.wav"},
       Action::kConvert,
       Replacing::kAlways,
       false,
       std::nullopt,
       {"My Music/c.wav"}},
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
      // A long option shortened to a start that no other one shares.
      {{"--ye", "a.wav"}, Action::kConvert, Replacing::kAlways, false, std::nullopt, {"a.wav"}},
      {{"--no", "a.wav"}, Action::kConvert, Replacing::kNever, false, std::nullopt, {"a.wav"}},
      {{"a.wav", "--q"}, Action::kConvert, Replacing::kAsk, true, std::nullopt, {"a.wav"}},
      {{"--out=x.au", "a.wav"}, Action::kConvert, Replacing::kAsk, false, "x.au", {"a.wav"}},
      {{"--o", "x.au", "a.wav"}, Action::kConvert, Replacing::kAsk, false, "x.au", {"a.wav"}},
      // Help and version win.
      {{"-h"}, Action::kHelp, Replacing::kAsk, false, std::nullopt, {}},
      {{"--help", "a.wav"}, Action::kHelp, Replacing::kAsk, false, std::nullopt, {}},
      {{"-yh", "a.wav"}, Action::kHelp, Replacing::kAlways, false, std::nullopt, {}},
      {{"-x", "--help"}, Action::kHelp, Replacing::kAsk, false, std::nullopt, {}},
      // A bundle goes on after a letter that is no option.
      {{"-xh", "a.wav"}, Action::kHelp, Replacing::kAsk, false, std::nullopt, {}},
      {{"--he"}, Action::kHelp, Replacing::kAsk, false, std::nullopt, {}},
      {{"--vers", "--bogus"}, Action::kVersion, Replacing::kAsk, false, std::nullopt, {}},
      {{"-V"}, Action::kVersion, Replacing::kAsk, false, std::nullopt, {}},
      {{"--version"}, Action::kVersion, Replacing::kAsk, false, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    // The third argument is left out, so options are also recognised after the first file; the
    // next test passes true to turn that off.
    const TerminalCommand command = ParseTerminalCommand(c.arguments, files);
    const std::string what = ::testing::PrintToString(c.arguments);
    // The error text goes into the failure message because an unexpected kUsageError would
    // otherwise not show which argument was refused.
    EXPECT_EQ(command.action, c.action) << what << " " << command.error;
    EXPECT_EQ(command.replacing, c.replacing) << what;
    EXPECT_EQ(command.quiet, c.quiet) << what;
    EXPECT_EQ(command.output, c.output) << what;
    EXPECT_EQ(command.files, c.files) << what;
    EXPECT_EQ(command.error, "") << what;
  }
}

// In -n a.wav -y b.wav the -n stands before the first file and counts; the -y after it is a file
// name, so replacing stays kNever and three files come out.
TEST(ParseTerminalCommand, OptionsFirstEndsTheOptionsAtTheFirstFile) {
  // POSIXLY_CORRECT: the first argument that is not an option begins the
  // files, as "--" does.
  const PathKindFn files = Kinds({"a.wav", "b.wav", "-y", "-o"});
  const struct {
    Paths arguments;
    Replacing replacing;
    std::optional<std::string> output;
    Paths files;
  } cases[] = {
      {{"-y", "a.wav"}, Replacing::kAlways, std::nullopt, {"a.wav"}},
      {{"a.wav", "-y"}, Replacing::kAsk, std::nullopt, {"a.wav", "-y"}},
      {{"-n", "a.wav", "-y", "b.wav"}, Replacing::kNever, std::nullopt, {"a.wav", "-y", "b.wav"}},
      {{"-o", "x.au", "a.wav"}, Replacing::kAsk, "x.au", {"a.wav"}},
      {{"--", "-y"}, Replacing::kAsk, std::nullopt, {"-y"}},
      {{"-", "-y"}, Replacing::kAsk, std::nullopt, {"-", "-y"}},
  };
  for (const auto& c : cases) {
    const TerminalCommand command = ParseTerminalCommand(c.arguments, files, true);
    const std::string what = ::testing::PrintToString(c.arguments);
    // A lone "-" counts as a file argument and so ends the options as well, which turns the -y
    // after it into a second file. That pairing is refused, so this row proves its point through
    // the error, not through its list of files.
    if (c.files.size() > 1 && c.files[0] == "-") {
      EXPECT_EQ(command.action, Action::kUsageError) << what;  // "-" is alone or not at all
      // The remaining checks would fail for this row: a usage error leaves the list of files
      // empty.
      continue;
    }
    EXPECT_EQ(command.action, Action::kConvert) << what << " " << command.error;
    EXPECT_EQ(command.replacing, c.replacing) << what;
    EXPECT_EQ(command.output, c.output) << what;
    EXPECT_EQ(command.files, c.files) << what;
  }
}

// Two things make the output a folder: a trailing slash, whatever the disk holds, or a name whose
// kind is kFolder. "new/" is a folder and "new" is a file name, though both are missing.
TEST(ParseTerminalCommand, OutputIntoAFolderTakesAnyNumberOfInputs) {
  // "out/" is deliberately not among the folders, so the row with --output=out/ passes through its
  // slash alone, while the rows with plain "out" pass through the lookup.
  const PathKindFn kinds = Kinds({"a.wav", "b.wav", "out.au"}, {"out", "music", "music/"});
  const struct {
    Paths arguments;
    bool folder;
    Paths files;
  } cases[] = {
      // Named as a folder, whether or not it exists yet.
      {{"-o", "new/", "a.wav", "b.wav"}, true, {"a.wav", "b.wav"}},
      {{"-o", "new/", "a.wav"}, true, {"a.wav"}},
      {{"a.wav", "music", "--output=out/"}, true, {"a.wav", "music"}},
      // An existing folder, without the "/".
      {{"-o", "out", "a.wav", "b.wav", "music"}, true, {"a.wav", "b.wav", "music"}},
      {{"music", "-oout"}, true, {"music"}},
      // Anything else is the name of the one file.
      {{"-o", "new", "a.wav"}, false, {"a.wav"}},
      {{"-o", "out.au", "a.wav"}, false, {"a.wav"}},
      {{"-o", "-", "a.wav"}, false, {"a.wav"}},
      {{"-o", "x.au", "missing.wav"}, false, {"missing.wav"}},
  };
  for (const auto& c : cases) {
    const TerminalCommand command = ParseTerminalCommand(c.arguments, kinds);
    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.action, Action::kConvert) << what << " " << command.error;
    EXPECT_EQ(command.outputFolder, c.folder) << what;
    EXPECT_EQ(command.files, c.files) << what;
  }
  // Several inputs without an output option are no mistake; the limit to one file applies only to
  // an output that is a file name.
  const TerminalCommand none = ParseTerminalCommand({"a.wav", "b.wav"}, kinds);
  EXPECT_FALSE(none.outputFolder);
  EXPECT_EQ(none.output, std::nullopt);
}

// An abbreviation is settled before its value is looked at: --st=1 is already --standard, so the
// complaint is about the value, and it quotes what was typed. --specify is not a start of
// --specified, as they part at the last letter, so it is unknown and not shortened.
TEST(ParseTerminalCommand, StandardAndSpecifiedChooseTheCodingTheLaterCounting) {
  const PathKindFn files = Kinds({"a.wav", "--standard"});
  const struct {
    Paths arguments;
    // Three states: true, false, and no value when neither option was given, so that a caller can
    // tell an explicit --specified from silence.
    std::optional<bool> standard;
    Paths files;
  } cases[] = {
      {{"a.wav"}, std::nullopt, {"a.wav"}},
      {{"--standard", "a.wav"}, true, {"a.wav"}},
      {{"--specified", "a.wav"}, false, {"a.wav"}},
      {{"--standard", "--specified", "a.wav"}, false, {"a.wav"}},
      {{"--stand", "a.wav"}, true, {"a.wav"}},
      {{"--sp", "a.wav"}, false, {"a.wav"}},
      {{"--specified", "-y", "--standard", "a.wav"}, true, {"a.wav"}},
      {{"-q", "--standard", "-o", "x.au", "a.wav"}, true, {"a.wav"}},
      {{"--", "--standard"}, std::nullopt, {"--standard"}},
      {{"a.wav", "--standard"}, true, {"a.wav"}},
      {{"a.wav", "--", "--standard"}, std::nullopt, {"a.wav", "--standard"}},
  };
  for (const auto& c : cases) {
    const TerminalCommand command = ParseTerminalCommand(c.arguments, files);
    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.action, Action::kConvert) << what << " " << command.error;
    EXPECT_EQ(command.standardMuLaw, c.standard) << what;
    EXPECT_EQ(command.files, c.files) << what;
  }
  // Long names only, and no value; "--s" could be either.
  const struct {
    Paths arguments;
    std::string error;
  } wrong[] = {
      {{"--standard=1", "a.wav"}, "このオプションは値を取りません: --standard=1"},
      {{"--s", "a.wav"}, "どのオプションか決まりません: --s (--standard, --specified)"},
      {{"--st=1", "a.wav"}, "このオプションは値を取りません: --st=1"},
      {{"--specify", "a.wav"}, "知らないオプションです: --specify"},
  };
  for (const auto& c : wrong) {
    const TerminalCommand command = ParseTerminalCommand(c.arguments, files);
    EXPECT_EQ(command.action, Action::kUsageError) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.error, c.error);
  }
}

// The first mistake is the one reported. In -yz the y is accepted and the message names only -z;
// in -zq it names -z although a valid letter follows. The empty name in --=x is a start of every
// long option, yet it is expected to be unknown, not ambiguous.
TEST(ParseTerminalCommand, MistakesAreUsageErrorsThatSayWhat) {
  // Both folders matter: "music" is an input that may stand for many files, and "out" makes -o out
  // a folder without a slash, which standard input cannot be written to.
  const PathKindFn files = Kinds({"a.wav", "b.wav"}, {"music", "out"});
  // Shared by the rows that use -o. The rows with --output spell out their own text, because the
  // message repeats the option in the form the user chose.
  const std::string oneFile =
      "-o にファイル名を渡すときは、WAVファイルも一つだけです (いくつものファイルは -o フォルダー/ "
      "に)";
  const struct {
    Paths arguments;
    std::string error;
  } cases[] = {
      {{"-x", "a.wav"}, "知らないオプションです: -x"},
      {{"-yz", "a.wav"}, "知らないオプションです: -z"},
      {{"--frobnicate", "a.wav"}, "知らないオプションです: --frobnicate"},
      {{"--yess", "a.wav"}, "知らないオプションです: --yess"},
      {{"--bogus=1", "a.wav"}, "知らないオプションです: --bogus=1"},
      {{"--=x", "a.wav"}, "知らないオプションです: --=x"},
      {{"-zq", "a.wav"}, "知らないオプションです: -z"},
      {{"--q=1", "a.wav"}, "このオプションは値を取りません: --q=1"},
      {{"a.wav", "--out"}, "このオプションには値が要ります: --out"},
      {{"--yes=1", "a.wav"}, "このオプションは値を取りません: --yes=1"},
      {{"-o"}, "このオプションには値が要ります: -o"},
      {{"--output"}, "このオプションには値が要ります: --output"},
      // An option named as the user wrote it.
      {{"--output=", "a.wav"}, "このオプションには値が要ります: --output"},
      {{"--out=", "a.wav"}, "このオプションには値が要ります: --out"},
      {{"--output=x.au", "a.wav", "b.wav"},
       "--output にファイル名を渡すときは、WAVファイルも一つだけです (いくつものファイルは "
       "--output フォルダー/ に)"},
      {{"-", "--output", "out/"},
       "- (標準入力) のAUファイルはフォルダーには書けません: --output "
       "にはファイル名を渡してください"},
      {{"-q"}, "WAVファイルがありません"},
      {{"--"}, "WAVファイルがありません"},
      {{"-o", "x.au", "a.wav", "b.wav"}, oneFile},
      {{"a.wav", "b.wav", "-o", "x.au"}, oneFile},
      {{"-o", "-", "a.wav", "b.wav"}, oneFile},
      // A folder stands for any number of files.
      {{"-o", "x.au", "music"}, oneFile},
      {{"-o", "-", "music"}, oneFile},
      {{"-", "a.wav"}, "- (標準入力) はほかのWAVファイルと一緒には使えません"},
      {{"a.wav", "-"}, "- (標準入力) はほかのWAVファイルと一緒には使えません"},
      {{"-", "-o", "out/"},
       "- (標準入力) のAUファイルはフォルダーには書けません: -o にはファイル名を渡してください"},
      {{"-", "-o", "out"},
       "- (標準入力) のAUファイルはフォルダーには書けません: -o にはファイル名を渡してください"},
  };
  for (const auto& c : cases) {
    const TerminalCommand command = ParseTerminalCommand(c.arguments, files);
    const std::string what = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.action, Action::kUsageError) << what;
    EXPECT_EQ(command.error, c.error) << what;
    // On a mistake the files already collected are dropped, so a caller that goes by the list
    // alone has nothing to convert.
    EXPECT_THAT(command.files, ::testing::IsEmpty()) << what;
  }
}

// The row with a.wav twice shows that arguments are counted, not distinct files: one name given
// two times is still too many for a single output file.
TEST(ParseTerminalCommand, MistakesInEnglish) {
  const PathKindFn files = Kinds({"a.wav"});
  const struct {
    Paths arguments;
    std::string error;
  } cases[] = {
      {{"-x", "a.wav"}, "unknown option: -x"},
      {{"--s", "a.wav"}, "ambiguous option: --s (--standard, --specified)"},
      {{"--yes=1", "a.wav"}, "this option takes no value: --yes=1"},
      {{"a.wav", "-o"}, "this option needs a value: -o"},
      {{"--output=", "a.wav"}, "this option needs a value: --output"},
      {{"--output=x.au", "a.wav", "a.wav"},
       "--output with a file name takes a single WAV file (for several, give --output a "
       "folder: --output DIR/)"},
  };
  for (const auto& c : cases) {
    // The false is the default reading order, spelled out only to reach the language behind it.
    // The tests that leave the language out expect Japanese.
    const TerminalCommand command =
        ParseTerminalCommand(c.arguments, files, false, Language::kEnglish);
    EXPECT_EQ(command.action, Action::kUsageError) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.error, c.error);
  }
}

// getopt keeps its position in global variables between calls, so a parse that ends early could
// make the next one start in the wrong place. The order of the calls is therefore part of the
// test: the early stops come first, the ordinary parse after them.
TEST(ParseTerminalCommand, EachParseReadsItsOwnArgumentsWhateverTheEnvironment) {
  const PathKindFn files = Kinds({"a.wav", "-q"});
  // Parses that stopped at their first file, or inside a bundle, leave
  // nothing behind for the next one.
  EXPECT_EQ(ParseTerminalCommand({"a.wav", "-q"}, files, true).files, (Paths{"a.wav", "-q"}));
  EXPECT_EQ(ParseTerminalCommand({"-xq", "a.wav"}, files).error, "知らないオプションです: -x");
  // The same arguments as in the first call, now with options allowed anywhere: -q must turn from
  // a file name into an option, although a file of that name exists.
  const TerminalCommand after = ParseTerminalCommand({"a.wav", "-q"}, files);
  EXPECT_TRUE(after.quiet);
  EXPECT_EQ(after.files, Paths{"a.wav"});
  // Only `optionsFirst` keeps the options before the files, not the
  // environment's POSIXLY_CORRECT that getopt would read.
  const char* const before = std::getenv("POSIXLY_CORRECT");
  // Copied before the change, because the pointer from getenv may no longer be valid after setenv.
  // No value records that the variable was unset, which is not the same as empty.
  const std::optional<std::string> saved =
      before ? std::optional<std::string>(before) : std::nullopt;
  // The last argument overwrites a value that is already there, so the parse below meets the
  // variable in every environment.
  setenv("POSIXLY_CORRECT", "1", 1);
  const TerminalCommand permuted = ParseTerminalCommand({"a.wav", "-q"}, files);
  // The environment belongs to the whole process, so it is put back for the tests that run later.
  // A variable that was unset has to be removed, not emptied, since for getopt its mere presence
  // counts.
  if (saved) {
    setenv("POSIXLY_CORRECT", saved->c_str(), 1);
  } else {
    unsetenv("POSIXLY_CORRECT");
  }
  EXPECT_TRUE(permuted.quiet);
  EXPECT_EQ(permuted.files, Paths{"a.wav"});
}

// The places are tried in order: an existing file beside the binary, an absolute XDG folder,
// .config under the home folder, and last the path beside the binary even though nothing is there
// yet. The folders are joined with exactly one slash, so "/x/config/" and "/x/config" give the
// same path and a home of "/" gives "/.config/tobrino/au.ini".
TEST(TerminalIniPath, BesideTheBinaryWhenThereElseTheUsersConfigFolder) {
  const std::optional<std::string> beside = "/opt/tobrino/bin/au.ini";
  // True for this one path only, so a lookup of any other path, such as the one in the config
  // folder, finds nothing.
  const auto there = [](const std::string& p) { return p == "/opt/tobrino/bin/au.ini"; };
  const auto absent = [](const std::string&) { return false; };
  const struct {
    bool besideExists;
    // A null pointer stands for an unset variable. Empty and relative values must lead to the same
    // result as unset: the home folder is used next.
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
    // Null has to be replaced before the text is built, as a std::string cannot be made from a
    // null pointer.
    const std::string what = std::string(c.xdg ? c.xdg : "(unset)") + " " +
                             (c.home ? c.home : "(unset)") + " " + (c.besideExists ? "there" : "");
    if (c.besideExists) {
      EXPECT_EQ(TerminalIniPath(beside, there, c.xdg, c.home), c.path) << what;
    } else {
      // With nothing beside the binary, the chosen path is expected although it does not exist
      // either: the function says where the settings belong, not where they were found.
      EXPECT_EQ(TerminalIniPath(beside, absent, c.xdg, c.home), c.path) << what;
    }
  }
  // No path beside the binary (too long for the name buffer, say).
  EXPECT_EQ(TerminalIniPath(std::nullopt, absent, nullptr, "/home/u"),
            "/home/u/.config/tobrino/au.ini");
  // With no binary path, no XDG folder and no home there is nothing left to name, and the result
  // is no path rather than an empty one.
  EXPECT_EQ(TerminalIniPath(std::nullopt, absent, nullptr, nullptr), std::nullopt);
}

}  // namespace
}  // namespace tobrino
