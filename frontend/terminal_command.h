// The terminal command's arguments: options and the WAV files or folders.
#pragma once

#include <getopt.h>

#include <optional>
#include <string>
#include <vector>

#include "frontend/command_line.h"
#include "frontend/inputs.h"
#include "frontend/language.h"
#include "frontend/standard_stream.h"
#include "frontend/terminal_host.h"
#include "frontend/user_texts.h"

namespace tobrino {

// What getopt_long gives for an option that has a long name only: a value
// past every character, so that it is no option's short name.
inline constexpr int kStandardOption = 0x100;
inline constexpr int kSpecifiedOption = 0x101;

// Every option of the command, as getopt_long reads them: the long name, and
// the short name as the value where there is one. The one table that the
// parser, --help and the manual page follow; an entry of zeros ends it.
inline constexpr option kOptions[] = {
    {"yes", no_argument, nullptr, 'y'},
    {"no-clobber", no_argument, nullptr, 'n'},
    {"quiet", no_argument, nullptr, 'q'},
    {"output", required_argument, nullptr, 'o'},
    {"standard", no_argument, nullptr, kStandardOption},
    {"specified", no_argument, nullptr, kSpecifiedOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The short name of an option of kOptions; 0 when it has none.
constexpr char ShortName(const option& o) {
  return o.val > 0 && o.val < kStandardOption ? static_cast<char>(o.val) : '\0';
}

// getopt_long's string of short options, from kOptions: each short name, a
// ':' after one that takes a value.
std::string ShortOptions();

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
  // How the user wrote -o, for its messages: "-o", "--output", "--out".
  std::string outputOption = "-o";
  // -o names a folder, that every AU file goes into: it ends with "/" or is
  // an existing folder.
  bool outputFolder = false;
  std::vector<std::string> files;  // the WAV files and folders, in order
  std::string error;               // in the language the arguments were read for
};

// What stands under a path.
using PathKindFn = std::function<PathKind(const std::string& path)>;

// Reads the arguments after the program's name with getopt_long. Options and
// files may come in any order; short options may be bundled ("-yq"), and -o
// takes the next argument or the rest of its own ("-oout.au"); a long option
// may be shortened to a start that no other one shares, and takes its value
// after "=" too ("--output=out.au"). "--" ends the options, and with
// `optionsFirst` (POSIXLY_CORRECT) so does the first argument that is not
// one; the order depends on that alone, not on the environment. "-" alone is
// a file: the standard input. The file arguments name the inputs as
// WavPathsFromArguments forms them. -h or -V anywhere among the options wins
// over everything else. An error is told in `language`, its texts in
// `encoding` (the arguments in it are as they were given).
//
// getopt_long keeps its state in globals: one parse at a time, on one thread.
TerminalCommand ParseTerminalCommand(const std::vector<std::string>& arguments,
                                     const PathKindFn& kindOf, bool optionsFirst = false,
                                     Language language = Language::kJapanese,
                                     NarrowEncoding encoding = {});

}  // namespace tobrino
