// The run's intents on a text terminal: messages become lines on the error
// stream, questions and the choice of another name are answered on the
// terminal, and the progress bar is a line of text drawn from the fraction.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "conversion/host.h"
#include "conversion/run.h"
#include "frontend/language.h"
#include "frontend/terminal.h"
#include "frontend/user_texts.h"

namespace tobrino {

inline constexpr char kTerminalPrefix[] = "Tobrino: ";

// How existing AU files are treated, for one run.
enum class Replacing {
  kAsk,     // as the settings say: asked when WarnOverWrite is on
  kAlways,  // replaced without asking (the run has WarnOverWrite off)
  kNever,   // never replaced: kept, with a message
};

// What the bar says of its file: "2/5" and "voice.wav".
struct FileLabel {
  std::string position;  // with several files
  std::string name;      // without its folders; none for the standard input
};
FileLabel BarLabel(int index, int count, const std::string& wavPath);

struct TerminalHostOptions {
  Replacing replacing = Replacing::kAsk;
  bool quiet = false;                       // no progress line
  bool announceEnd = false;                 // the finish message (Message in au.ini, unless quiet)
  Language language = Language::kJapanese;  // of the messages and questions
  // The longest name that may be typed for an AU file, in bytes: by default
  // what the Windows program's name buffer holds.
  std::size_t maxOutputPath = kMaxOutputPath;
  // The encoding of the terminal's texts (the user's locale's), which the
  // texts are written in; the names and the system's words come in it
  // already.
  NarrowEncoding encoding = {};
};

class TerminalHost final : public RunHost {
 public:
  TerminalHost(Terminal& terminal, std::function<bool(const char*)> fileExists,
               TerminalHostOptions options = {});

  // True once an abort request (an interrupt) has been made, until the user
  // answers to go on or the next run starts; the signal handlers set it.
  std::atomic<bool> stopRequested{false};

  void RunStarting(int count) override;
  void FileStarting(int index, int count, const std::string& wavPath) override;
  void FileRefused(const std::string& wavPath, Refusal why, const std::string& reason) override;
  void FormatRefused(const std::string& wavPath, const FormatField& field) override;
  void Progress(int percent) override;
  bool StopRequested() override;
  bool ConfirmStop() override;
  ExistingFile AskAboutExisting(const std::string& auPath) override;
  std::optional<std::string> ChooseOtherName(const std::string& auPath) override;
  void SaveFailed(const std::string& auPath, const SaveFailure& why) override;
  void FileWritten(const std::string& auPath, bool otherLinksKept) override;
  void InputCutShort(const std::string& wavPath, std::uint64_t missingBytes) override;
  void RunFinished(const RunOutcome& outcome) override;

  bool ended() const { return ended_; }
  // Files left unwritten because a question about them found no terminal to
  // be answered on.
  int unanswered() const { return unanswered_; }

 private:
  // Asks until one of `choices` (lower-case letters) is typed; 0 for end of
  // input or an interrupt.
  char Ask(std::string_view question, std::string_view choices);
  // Writes a line of its own: "Tobrino: ", the file's name where needed, `text`.
  void Tell(const std::string& text);
  // The same about the WAV file `wavPath`, which the line names unless it
  // is the standard input or `text` begins with it.
  void TellAbout(const std::string& wavPath, const std::string& text);
  void EndProgressLine();
  // A question about the file being converted could not be asked.
  void NoteUnanswered();
  // "Tobrino: ", and the file's path when there are several files and `text`
  // does not already begin with it.
  std::string Prefix(std::string_view text) const;
  // "Tobrino: ", and `file` and ": " unless it is empty or `text` begins with
  // it.
  static std::string PrefixNaming(const std::string& file, std::string_view text);

  Terminal& terminal_;
  std::function<bool(const char*)> fileExists_;
  TerminalHostOptions options_;
  UserTexts texts_;  // in UTF-8, as the terminal shows them
  int barPercent_ = -1;
  bool barOnLine_ = false;
  bool hidden_ = false;
  bool ended_ = false;
  std::string fileOfSeveral_;  // the file being converted, when there are several
  FileLabel barLabel_;
  int fileCount_ = 1;
  int unanswered_ = 0;
  bool unansweredThisFile_ = false;
};

// The bar at `percent` as a text line, after the label when there is one.
// The line keeps within `columns` (0: not known, then 80 when there is a
// label): the bar grows shorter, then the name loses its start.
std::string ProgressLine(int percent, const FileLabel& label = {}, int columns = 0);

}  // namespace tobrino
