// The terminal command's arguments: options and the WAV files or folders.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frontend/command_line.h"
#include "frontend/inputs.h"
#include "frontend/language.h"
#include "frontend/standard_stream.h"
#include "frontend/terminal_host.h"

namespace tobrino {

// Every option of the command, in both spellings: the one table the parser
// reads, and --help and the manual page name.
enum class Option { kHelp, kVersion, kYes, kNoClobber, kQuiet, kOutput, kStandard, kSpecified };
struct OptionName {
  char shortName;        // 0: none
  const char* longName;  // with its "--"
  bool takesValue;
  Option option;
};
inline constexpr OptionName kOptions[] = {
    {'y', "--yes", false, Option::kYes},         {'n', "--no-clobber", false, Option::kNoClobber},
    {'q', "--quiet", false, Option::kQuiet},     {'o', "--output", true, Option::kOutput},
    {0, "--standard", false, Option::kStandard}, {0, "--specified", false, Option::kSpecified},
    {'h', "--help", false, Option::kHelp},       {'V', "--version", false, Option::kVersion},
};

struct TerminalCommand {
  enum class Action {
    kSettings,    // no arguments at all: the settings, in the terminal
    kConvert,     // convert `files`
    kHelp,        // -h, --help
    kVersion,     // -V, --version
    kUsageError,  // `error` tells what is wrong; the exit code is 2
  };
  Action action = Action::kSettings;
  Replacing replacing = Replacing::kAsk;  // -y, -n: the later one counts
  bool quiet = false;                     // -q
  // --standard (true), --specified (false): the later one counts; unset, as
  // au.ini says.
  std::optional<bool> standardMuLaw;
  std::optional<std::string> output;  // -o PATH
  // -o names a folder, that every AU file goes into: it ends with "/" or is
  // an existing folder.
  bool outputFolder = false;
  std::vector<std::string> files;  // the WAV files and folders, in order
  std::string error;               // in the language the arguments were read for
};

// What stands under a path.
using PathKindFn = std::function<PathKind(const std::string& path)>;

// Reads the arguments after the program's name. Options and files may come
// in any order (short options may be bundled, "-yq"; -o takes the next
// argument or the rest of its own, "-oout.au"); "--" ends the options, and
// with `optionsFirst` (POSIXLY_CORRECT) so does the first argument that is
// not one. "-" alone is a file: the standard input. The file arguments name
// the inputs as WavPathsFromArguments forms them. -h or -V anywhere among the
// options wins over everything else. An error is told in `language`.
TerminalCommand ParseTerminalCommand(const std::vector<std::string>& arguments,
                                     const PathKindFn& kindOf, bool optionsFirst = false,
                                     Language language = Language::kJapanese);

}  // namespace tobrino
