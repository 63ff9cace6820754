/*
 * Turns the argument list into one TerminalCommand. ParseTerminalCommand first walks the options
 * up to the first file, filling the command and noting the first error, then judges the outcome:
 * help, version, a usage error, and last the files. Errors wait until the walk is over, so that a
 * help or version option further on still wins. What depends on the number of files is checked
 * after WavPathsFromArguments has turned the remaining arguments into paths.
 */
#include "shell/terminal_command.h"

#include "shell/texts.h"

namespace tobrino {

namespace {

// The options without a value, in both spellings (a short name of 0: none).
enum class Flag { kHelp, kVersion, kYes, kNoClobber, kQuiet, kStandard, kSpecified };
// Looked up by FindFlag; a new option needs a row here and a case in the switch of
// ParseTerminalCommand.
struct FlagName {
  char shortName;
  const char* longName;
  Flag flag;
};
constexpr FlagName kFlags[] = {
    {'h', "--help", Flag::kHelp},         {'V', "--version", Flag::kVersion},
    {'y', "--yes", Flag::kYes},           {'n', "--no-clobber", Flag::kNoClobber},
    {'q', "--quiet", Flag::kQuiet},       {0, "--standard", Flag::kStandard},
    {0, "--specified", Flag::kSpecified},
};

// An empty longName asks for a search by letter. Long lookups pass a name that begins with "--",
// so they cannot match by the letter 0 that rows without a short name share.
const FlagName* FindFlag(char shortName, std::string_view longName) {
  for (const FlagName& f : kFlags) {
    if (longName.empty() ? f.shortName == shortName : longName == f.longName) return &f;
  }
  return nullptr;
}

TerminalCommand UsageError(std::string error) {
  TerminalCommand command;
  command.action = TerminalCommand::Action::kUsageError;
  command.error = std::move(error);
  return command;
}

}  // namespace

TerminalCommand ParseTerminalCommand(const std::vector<std::string>& arguments,
                                     const IsFileFn& isFile) {
  TerminalCommand command;
  if (arguments.empty()) return command;

  bool help = false;
  bool version = false;
  std::optional<std::string> error;
  // Only the first error is kept; later ones are dropped while the walk goes on.
  auto fail = [&](std::string why) {
    if (!error) error = std::move(why);
  };
  std::size_t i = 0;
  // -o's value: what follows it in its own argument, else the next argument.
  auto takeOutput = [&](std::optional<std::string> attached, const std::string& option) {
    if (attached) {
      command.output = std::move(attached);
    } else if (i + 1 < arguments.size()) {
      // Moving i on uses up the value, so the loop does not read it again as an option or a file.
      command.output = arguments[++i];
    } else {
      fail(text::kOptionNeedsValue + option);
    }
  };
  // Options are applied in the order given, so the later of two that exclude each other wins: "-y
  // -n" leaves kNever.
  auto set = [&](Flag flag) {
    switch (flag) {
      case Flag::kHelp:
        help = true;
        break;
      case Flag::kVersion:
        version = true;
        break;
      case Flag::kYes:
        command.replacing = Replacing::kAlways;
        break;
      case Flag::kNoClobber:
        command.replacing = Replacing::kNever;
        break;
      case Flag::kQuiet:
        command.quiet = true;
        break;
      case Flag::kStandard:
        command.standardMuLaw = true;
        break;
      case Flag::kSpecified:
        command.standardMuLaw = false;
        break;
    }
  };
  for (; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // What follows "--" is a file even when it begins with a dash.
    if (a == "--") {
      ++i;
      break;
    }
    // A lone "-" is too short for an option and counts as a file. Options end here, so "in.wav -q"
    // leaves "-q" among the file arguments.
    if (a.size() < 2 || a[0] != '-') break;  // the first file
    if (a[1] == '-') {
      const std::size_t equals = a.find('=');
      const std::string name = a.substr(0, equals);
      const bool hasValue = equals != std::string::npos;
      if (name == "--output") {
        takeOutput(hasValue ? std::optional(a.substr(equals + 1)) : std::nullopt, a);
      } else if (const FlagName* f = FindFlag(0, name); f == nullptr) {
        fail(text::kUnknownOption + a);
      } else if (hasValue) {
        fail(text::kOptionTakesNoValue + a);
      } else {
        set(f->flag);
      }
      continue;
    }
    // Letters may share one dash, and o takes the rest of the argument as its value. "-qo out.au"
    // sets quiet, then takes "out.au" from the next argument; "-oq" names the output "q".
    for (std::size_t j = 1; j < a.size(); ++j) {
      if (a[j] == 'o') {
        takeOutput(j + 1 < a.size() ? std::optional(a.substr(j + 1)) : std::nullopt, "-o");
        break;
      }
      const FlagName* f = FindFlag(a[j], {});
      if (f == nullptr) {
        fail(text::kUnknownOption + std::string("-") + a[j]);
        break;
      }
      set(f->flag);
    }
  }
  if (help) {
    command.action = TerminalCommand::Action::kHelp;
    return command;
  }
  if (version) {
    command.action = TerminalCommand::Action::kVersion;
    return command;
  }
  if (error) return UsageError(*error);

  const std::vector<std::string> fileArguments(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                                               arguments.end());
  // Catches "--output=" and an empty argument after -o, which takeOutput accepts as values.
  if (command.output && command.output->empty()) {
    return UsageError(text::kOptionNeedsValue + std::string("-o"));
  }
  if (fileArguments.empty()) return UsageError(text::kNoFiles);
  command.files = WavPathsFromArguments(fileArguments, isFile);
  // One file may be the standard stream and may have an output name; several files would all be
  // written to that one name.
  if (command.files.size() > 1) {
    if (command.output) return UsageError(text::kOutputNeedsOneFile);
    for (const std::string& f : command.files) {
      if (f == kStandardStream) return UsageError(text::kStandardInputAlone);
    }
  }
  command.action = TerminalCommand::Action::kConvert;
  return command;
}

}  // namespace tobrino
