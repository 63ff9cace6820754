#include "frontend/terminal_command.h"

#include <algorithm>
#include <string_view>

#include "frontend/texts.h"

namespace tobrino {

namespace {

// The options' values as getopt_long sees them.
constexpr int kFileArgument = 1;  // an argument that is no option, in its place
constexpr int kUnknown = '?';
constexpr int kMissingValue = ':';

// What the options said, before the files are looked at.
struct ReadOptions {
  bool help = false;
  bool version = false;
  std::optional<std::string> error;  // the first mistake
  std::vector<std::string> files;    // the file arguments, in order
};

TerminalCommand UsageError(std::string error) {
  TerminalCommand command;
  command.action = TerminalCommand::Action::kUsageError;
  command.error = std::move(error);
  return command;
}

// The options of kOptions that the long option `name` stands for: itself, or
// every one whose name it begins.
std::vector<const option*> LongOptionsNamed(std::string_view name) {
  std::vector<const option*> found;
  if (name.empty()) return found;
  for (const option* o = kOptions; o->name != nullptr; ++o) {
    const std::string_view full = o->name;
    if (full == name) return {o};
    if (full.substr(0, name.size()) == name) found.push_back(o);
  }
  return found;
}

// What is wrong with the long option `argument` ("--name" or "--name=value"),
// which getopt_long did not take.
std::string LongOptionError(std::string_view argument, const UserTexts& say) {
  const std::string_view name = argument.substr(2, argument.find('=') - 2);
  const std::vector<const option*> found = LongOptionsNamed(name);
  if (found.empty()) return say(text::kUnknownOption) + std::string(argument);
  if (found.size() > 1) {
    std::string message = say(text::kAmbiguousOption) + std::string(argument) + " (";
    for (const option* o : found) {
      message += std::string(o == found.front() ? "" : ", ") + "--" + o->name;
    }
    return message + ")";
  }
  const bool takesValue = found.front()->has_arg == required_argument;
  return say(takesValue ? text::kOptionNeedsValue : text::kOptionTakesNoValue) +
         std::string(argument);
}

// What is wrong with the option that getopt_long refused in `argument`, the
// argument it was reading: `code` is its answer, `shortName` its optopt.
std::string OptionError(int code, std::string_view argument, int shortName,
                        const UserTexts& texts) {
  if (argument.substr(0, 2) == "--") return LongOptionError(argument, texts);
  const Text& what = code == kMissingValue ? text::kOptionNeedsValue : text::kUnknownOption;
  return texts(what) + "-" + static_cast<char>(shortName);
}

// `text` with each "-o " in it naming the option as the user wrote it.
std::string NamingOutput(std::string text, const std::string& spelling) {
  if (spelling == "-o") return text;
  for (std::size_t at = text.find("-o "); at != std::string::npos;
       at = text.find("-o ", at + spelling.size())) {
    if (at > 0 && text[at - 1] != ' ' && text[at - 1] != '(') continue;
    text.replace(at, 2, spelling);
  }
  return text;
}

// Sets what the option `code` (a value of kOptions) says.
void Apply(int code, const char* value, TerminalCommand& command, ReadOptions& read) {
  switch (code) {
    case 'y':
      command.replacing = Replacing::kAlways;
      break;
    case 'n':
      command.replacing = Replacing::kNever;
      break;
    case 'q':
      command.quiet = true;
      break;
    case 'o':
      command.output = value;
      break;
    case kStandardOption:
      command.standardMuLaw = true;
      break;
    case kSpecifiedOption:
      command.standardMuLaw = false;
      break;
    case 'h':
      read.help = true;
      break;
    case 'V':
      read.version = true;
      break;
    default:
      break;
  }
}

// Goes through the arguments with getopt_long, setting the options in
// `command`.
ReadOptions Read(const std::vector<std::string>& arguments, bool optionsFirst,
                 const UserTexts& texts, TerminalCommand& command) {
  // getopt's argv: a program name, then arguments of its own.
  std::vector<std::string> strings{"tobrino"};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(strings.size());
  // "+": the first file ends the options; "-": each file is handed back in
  // its place, so that the environment's POSIXLY_CORRECT decides nothing
  // here. ":": a missing value is told apart from an unknown option.
  const std::string shortOptions = (optionsFirst ? "+:" : "-:") + ShortOptions();
  ReadOptions read;
  optind = 0;  // a scan of its own, whatever an earlier one left
  opterr = 0;  // the messages are the program's own
  for (;;) {
    const int at = std::max(optind, 1);  // the argument that getopt reads next
    const int code = getopt_long(argc, argv.data(), shortOptions.c_str(), kOptions, nullptr);
    if (code == -1) break;
    if (code == kFileArgument) {
      read.files.emplace_back(optarg);
    } else if (code == kUnknown || code == kMissingValue) {
      if (!read.error) read.error = OptionError(code, argv[at], optopt, texts);
    } else {
      Apply(code, optarg, command, read);
      // A long option as written, up to its value; a short one as itself.
      const std::string_view written = argv[at];
      if (code == 'o') {
        command.outputOption = written.substr(0, 2) == "--"
                                   ? std::string(written.substr(0, written.find('=')))
                                   : std::string("-o");
      }
    }
  }
  for (int i = optind; i < argc; ++i) read.files.emplace_back(argv[i]);
  return read;
}

// The files and -o, checked against each other and against what is on the
// disk.
TerminalCommand WithFiles(TerminalCommand command, const std::vector<std::string>& arguments,
                          const PathKindFn& kindOf, const UserTexts& texts) {
  // The texts name -o as the user wrote it.
  auto say = [&texts, &command](const Text& text) {
    return NamingOutput(texts(text), command.outputOption);
  };
  if (command.output && command.output->empty()) {
    return UsageError(say(text::kOptionNeedsValue) + command.outputOption);
  }
  if (arguments.empty()) return UsageError(say(text::kNoFiles));
  command.files = WavPathsFromArguments(
      arguments, [&](const std::string& p) { return kindOf(p) != PathKind::kMissing; });
  const bool fromInput =
      std::find(command.files.begin(), command.files.end(), kStandardStream) != command.files.end();
  if (fromInput && command.files.size() > 1) return UsageError(say(text::kStandardInputAlone));
  if (command.output && *command.output != kStandardStream) {
    command.outputFolder =
        command.output->back() == '/' || kindOf(*command.output) == PathKind::kFolder;
  }
  if (command.output && !command.outputFolder) {
    // One file to one name: a folder would stand for any number of them.
    if (command.files.size() > 1 || (!fromInput && kindOf(command.files[0]) == PathKind::kFolder)) {
      return UsageError(say(text::kOutputNeedsOneFile));
    }
  }
  if (command.outputFolder && fromInput) return UsageError(say(text::kStandardInputToFolder));
  command.action = TerminalCommand::Action::kConvert;
  return command;
}

}  // namespace

std::string ShortOptions() {
  std::string options;
  for (const option* o = kOptions; o->name != nullptr; ++o) {
    if (ShortName(*o) == '\0') continue;
    options += ShortName(*o);
    if (o->has_arg == required_argument) options += ':';
  }
  return options;
}

TerminalCommand ParseTerminalCommand(const std::vector<std::string>& arguments,
                                     const PathKindFn& kindOf, bool optionsFirst, Language language,
                                     NarrowEncoding encoding) {
  const UserTexts texts(language, encoding);
  TerminalCommand command;
  if (arguments.empty()) return command;
  const ReadOptions read = Read(arguments, optionsFirst, texts, command);
  if (read.help) {
    command.action = TerminalCommand::Action::kHelp;
    return command;
  }
  if (read.version) {
    command.action = TerminalCommand::Action::kVersion;
    return command;
  }
  if (read.error) return UsageError(*read.error);
  return WithFiles(std::move(command), read.files, kindOf, texts);
}

}  // namespace tobrino
