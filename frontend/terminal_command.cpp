#include "frontend/terminal_command.h"

#include <algorithm>

#include "frontend/texts.h"

namespace tobrino {

namespace {

const OptionName* FindOption(char shortName, std::string_view longName) {
  for (const OptionName& o : kOptions) {
    if (longName.empty() ? o.shortName == shortName : longName == o.longName) return &o;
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
                                     const PathKindFn& kindOf, bool optionsFirst,
                                     Language language) {
  auto say = [language](const Text& text) { return std::string(text.In(language)); };
  TerminalCommand command;
  if (arguments.empty()) return command;

  bool help = false;
  bool version = false;
  std::optional<std::string> error;
  auto fail = [&](std::string why) {
    if (!error) error = std::move(why);
  };
  std::size_t i = 0;
  // -o's value: what follows it in its own argument, else the next argument.
  auto takeOutput = [&](std::optional<std::string> attached, const std::string& option) {
    if (attached) {
      command.output = std::move(attached);
    } else if (i + 1 < arguments.size()) {
      command.output = arguments[++i];
    } else {
      fail(say(text::kOptionNeedsValue) + option);
    }
  };
  auto set = [&](Option option) {
    switch (option) {
      case Option::kOutput:  // takes its value where it stands
        break;
      case Option::kHelp:
        help = true;
        break;
      case Option::kVersion:
        version = true;
        break;
      case Option::kYes:
        command.replacing = Replacing::kAlways;
        break;
      case Option::kNoClobber:
        command.replacing = Replacing::kNever;
        break;
      case Option::kQuiet:
        command.quiet = true;
        break;
      case Option::kStandard:
        command.standardMuLaw = true;
        break;
      case Option::kSpecified:
        command.standardMuLaw = false;
        break;
    }
  };
  std::vector<std::string> fileArguments;
  bool optionsEnded = false;
  for (; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (optionsEnded) {
      fileArguments.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    if (a.size() < 2 || a[0] != '-') {
      fileArguments.push_back(a);
      optionsEnded = optionsFirst;
      continue;
    }
    if (a[1] == '-') {
      const std::size_t equals = a.find('=');
      const std::string name = a.substr(0, equals);
      const bool hasValue = equals != std::string::npos;
      const OptionName* o = FindOption(0, name);
      if (o == nullptr) {
        fail(say(text::kUnknownOption) + a);
      } else if (o->takesValue) {
        takeOutput(hasValue ? std::optional(a.substr(equals + 1)) : std::nullopt, a);
      } else if (hasValue) {
        fail(say(text::kOptionTakesNoValue) + a);
      } else {
        set(o->option);
      }
      continue;
    }
    for (std::size_t j = 1; j < a.size(); ++j) {
      const OptionName* o = FindOption(a[j], {});
      if (o == nullptr) {
        fail(say(text::kUnknownOption) + "-" + a[j]);
        break;
      }
      if (o->takesValue) {
        takeOutput(j + 1 < a.size() ? std::optional(a.substr(j + 1)) : std::nullopt,
                   std::string("-") + a[j]);
        break;
      }
      set(o->option);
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

  if (command.output && command.output->empty()) {
    return UsageError(say(text::kOptionNeedsValue) + "-o");
  }
  if (fileArguments.empty()) return UsageError(say(text::kNoFiles));
  command.files = WavPathsFromArguments(
      fileArguments, [&](const std::string& p) { return kindOf(p) != PathKind::kMissing; });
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

}  // namespace tobrino
