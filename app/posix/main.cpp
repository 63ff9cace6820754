// The terminal front end: `tobrino FILE...` converts, `tobrino` alone edits the settings.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/run.h"
#include "frontend/exit_code.h"
#include "frontend/inputs.h"
#include "frontend/language.h"
#include "frontend/terminal_command.h"
#include "frontend/terminal_host.h"
#include "frontend/texts.h"
#include "platform/disk_files.h"
#include "platform/input_files.h"
#include "platform/posix/locale_texts.h"
#include "platform/posix/output_folders.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/standard_streams.h"
#include "platform/posix/tty.h"
#include "platform/threads.h"
#include "settings/posix/terminal_settings.h"
#include "settings/texts.h"
#include "settings_file/au_ini.h"
#include "settings_file/settings_location.h"
#include "tobrino_commit.h"

namespace {

using namespace tobrino;

// The longest path the system takes, less its terminator.
constexpr std::size_t kMaxPath = PATH_MAX - 1;

// The messages' language, as every other command of the system finds it.
Language UserLanguage() {
  return LanguageFromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                 std::getenv("LANG"), std::getenv("LANGUAGE"));
}

// Writes `text` to the standard stream `to`, in the locale's encoding.
void Say(std::FILE* to, const std::string& text) {
  std::fputs(text.c_str(), to);
}

int Convert(const TerminalCommand& command, const std::optional<std::string>& iniPath,
            const UserTexts& texts) {
  const Language language = texts.language();
  RunSettings settings = ReadRunSettings(iniPath ? ReadWholeFile(*iniPath) : std::nullopt, true);
  // -y is the user's agreement to replace, for this run; -n needs the question
  // asked, so that the host can answer it.
  if (command.replacing == Replacing::kAlways) settings.WarnOverWrite = false;
  if (command.replacing == Replacing::kNever) settings.WarnOverWrite = true;
  if (command.quiet) settings.Message = false;
  if (command.standardMuLaw) settings.StandardMuLaw = *command.standardMuLaw;

  const bool fromInput = command.files.size() == 1 && command.files[0] == kStandardStream;
  // Read from the standard input, the AU file goes to the standard output
  // unless -o names another place.
  const std::optional<std::string> output = command.output ? command.output
                                            : fromInput
                                                ? std::optional<std::string>(kStandardStream)
                                                : std::nullopt;
  const std::optional<std::string> outputFolder =
      command.outputFolder ? output : std::optional<std::string>();
  // The bytes of an AU file would only garble a terminal.
  if (output == kStandardStream && StandardOutputIsTerminal()) {
    Say(stderr, kTerminalPrefix + texts(text::kNotToTerminal) + "\n");
    return kExitNotAllDone;
  }
  std::vector<ConversionJob> jobs;
  if (fromInput) {
    jobs.push_back(ConversionJob{kStandardStream, *output, Refusal::kNone,
                                 outputFolder ? Naming::kDerived : Naming::kUser});
  } else {
    DiskInputFiles inputs;
    jobs = ExpandInputs(command.files, inputs, InputRules{}, outputFolder);
    if (output && !outputFolder) {
      jobs[0].auPath = *output;
      jobs[0].naming = Naming::kUser;
    }
  }

  PosixTerminal terminal;
  TerminalHost host(terminal, PathExists,
                    TerminalHostOptions{.replacing = command.replacing,
                                        .quiet = command.quiet,
                                        .announceEnd = settings.Message,
                                        .language = language,
                                        .maxOutputPath = kMaxPath,
                                        .encoding = LocaleEncoding()});
  DiskFiles disk;
  StandardStreamFiles streams(disk, fromInput, output == kStandardStream);
  FolderMakingFiles files(streams, outputFolder.value_or(""));
  SystemThreads threads;
  GiveLargeBuffersBack();
  InstallAbortSignals(host.stopRequested);
  const RunOutcome outcome =
      ConvertFiles(RunPlatform{host, files, threads, kMaxPath,
                               [](const std::string& path) {
                                 return path == kStandardStream ? path : OutputNameOf(path);
                               }},
                   settings, jobs);
  return RunExitCode(outcome, jobs.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const Language language = UserLanguage();
  const UserTexts texts(language, LocaleEncoding());
  DiskInputFiles inputs;
  const TerminalCommand command = ParseTerminalCommand(
      arguments, [&](const std::string& path) { return inputs.Kind(path); },
      std::getenv("POSIXLY_CORRECT") != nullptr, language, LocaleEncoding());
  switch (command.action) {
    case TerminalCommand::Action::kHelp:
      Say(stdout, texts(text::kUsage));
      return 0;
    case TerminalCommand::Action::kVersion:
      std::printf("%s\n", text::kTitleLine);
      // A build says the version of the last release; the commit tells which.
      if (TOBRINO_COMMIT[0] != '\0') std::printf("commit %s\n", TOBRINO_COMMIT);
      return 0;
    case TerminalCommand::Action::kUsageError:
      // One line for what is wrong, one for where to read more.
      Say(stderr, kTerminalPrefix + command.error + "\n" + texts(text::kTryHelp) + "\n");
      return kExitUsageError;
    case TerminalCommand::Action::kSettings:
    case TerminalCommand::Action::kConvert:
      break;
  }
  const std::optional<std::string> iniPath = TerminalIniPath(
      IniPathFromModulePath(ExecutablePath(), '/', Utf8CharWidth),
      [](const std::string& path) { return PathExists(path.c_str()); },
      std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (command.action == TerminalCommand::Action::kSettings) {
    return RunTerminalSettings(iniPath, texts);
  }
  return Convert(command, iniPath, texts);
}
