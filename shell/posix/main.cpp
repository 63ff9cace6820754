// The terminal front end: `tobrino PATH` converts, `tobrino` alone edits the settings.
#include <cstdio>
#include <cstring>
#include <string>

#include "conversion/run.h"
#include "settings/posix/terminal_settings.h"
#include "settings/texts.h"
#include "shell/posix/posix_files.h"
#include "shell/posix/std_threads.h"
#include "shell/posix/tty.h"
#include "shell/settings_file.h"
#include "shell/terminal_host.h"
#include "shell/texts.h"

namespace {

using namespace tobrino;

void PrintUsage() {
  std::fputs(text::kUsage, stdout);
}

int Convert(const std::string& wavPath, const std::optional<std::string>& iniPath) {
  const RunSettings settings = ReadRunSettings(iniPath ? ReadWholeFile(*iniPath) : std::nullopt, 1);
  PosixTerminal terminal;
  TerminalHost host(terminal, PathExists);
  PosixFileSystem files;
  StdThreads threads;
  Run run(host.Platform(files, threads), settings);
  // The terminal has no windows; these stand for the progress window and frame.
  run.progressWindow = 1;
  run.progressFrame = 2;
  InstallAbortSignals(run.RunFlag);
  ConversionRun(run, wavPath.c_str());
  return run.ending == RunEnding::kFinished ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintUsage();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", text::kTitleLine);
    return 0;
  }
  // The arguments joined with single blanks form the command-line text, so
  // that an unquoted path with blanks still names its file.
  std::string commandText;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandText += ' ';
    commandText += argv[i];
  }
  const std::optional<std::string> iniPath =
      IniPathFromModulePath(ExecutablePath(), '/', Utf8CharWidth);
  if (commandText.empty()) return RunTerminalSettings(iniPath);
  return Convert(commandText, iniPath);
}
