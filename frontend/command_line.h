// Forming the command-line text and the WAV paths from the process's command
// line (Windows) or its arguments (terminal).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/char_width.h"

namespace tobrino {

// Whether a path names something to convert: an existing file or folder, or
// a pattern that matches a file (NamesInput).
using ExistsFn = std::function<bool(const std::string& path)>;

// The command line less the program name and the blanks and control bytes
// that follow it. A quoted program name runs to the next double quote, a
// double-byte character taking its second byte with it; an unquoted one runs
// to the first byte of value 32 or less. The rest is kept unchanged.
std::string_view CommandLineText(std::string_view commandLine, CharWidthFn charWidth);

// The WAV path named by the command-line text. A text that begins with a
// double quote names what stands between it and the next double quote (to the
// end when there is none); a double quote is never part of a Windows file
// name. Any other text is the path itself, inner and trailing blanks included.
std::string_view WavPathFromCommandText(std::string_view text);

// The pieces of a command-line text as a shell forms arguments: blanks and
// tabs separate them, double quotes group (and are dropped), nothing else is
// special, so a backslash is an ordinary byte. A quoted empty piece ("") is a
// piece. Neither a blank, a tab nor a double quote is ever the second byte of
// a double-byte character, so bytes can be looked at one by one.
std::vector<std::string> SplitCommandText(std::string_view text);

// The inputs named by the command-line text of the Windows program.
//   A text that begins with a double quote is a list: its pieces, as
//   SplitCommandText forms them (one piece: WavPathFromCommandText's path).
//   Any other text that names something is one path, unchanged, blanks
//   included. One that does not is a list when it splits into two or more
//   pieces of which at least one names something (Explorer quotes only the
//   paths that hold blanks, and a user types a list without quotes), and
//   else one path, the whole text.
std::vector<std::string> WavPathsFromCommandText(std::string_view text, const ExistsFn& exists);

// The inputs named by the terminal command's file arguments: one each,
// except that when none of several arguments names anything but all of them
// joined with single blanks do, that joined path is the one input (so that
// `tobrino My Music/a.wav` finds "My Music/a.wav").
std::vector<std::string> WavPathsFromArguments(const std::vector<std::string>& arguments,
                                               const ExistsFn& exists);

}  // namespace tobrino
